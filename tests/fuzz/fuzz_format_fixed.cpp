// format_fixed against the exact value: every double, formatted into a buffer
// of exactly MAX_FIXED_CHARS bytes, must come out in "%.2f" layout with the
// hundredths of the exact value rounded half to even below 1e16, and from
// 1e16 on with the value's 18 leading digits, rounded, then zeros. Each
// input checks two doubles: its own, and the one nearest to the rounding tie
// at the last digit kept (the hundredths, or the 18th digit) next to it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "formatter_check.hpp"
#include "generator/format_number.hpp"

namespace nubo::fuzz {
namespace {

// Whether text is laid out as "%.2f" lays out a finite number: an optional
// "-", the integer digits without a superfluous leading zero, ".", two digits.
bool has_fixed_layout(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    if (text.size() < 4 || text[text.size() - 3] != '.') return false;
    const std::string_view integer = text.substr(0, text.size() - 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != text.size() - 3 && !is_digit(text[i])) return false;
    }
    return integer.size() == 1 || integer[0] != '0';
}

// Reads a text of fixed layout back as its number of hundredths, without
// leading zeros.
std::string hundredths_of(std::string_view text) {
    if (text[0] == '-') text.remove_prefix(1);
    std::string digits = std::string(text.substr(0, text.size() - 3)) + std::string(text.substr(text.size() - 2));
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// Returns the hundredths written for the 18 digits s of a value of 1e16 or
// more: s's digits in the leading positions, 0 in every later one, of the
// integer digits and the two decimals alike.
std::string hundredths_from_18_digits(const SignificantDigits& s) {
    std::string hundredths(static_cast<std::size_t>(s.exponent + 1 + 2), '0');  // at least 19 positions
    hundredths.replace(0, s.truncated.size(), s.truncated);
    return hundredths;
}

void check(double value) {
    FormatterRun run;
    if (!run_formatter("format_fixed", format_fixed, MAX_FIXED_CHARS, value, run)) return;
    const std::string_view text = run.text;
    const std::string& got = run.got;
    if (!has_fixed_layout(text)) fail(run.call + " wrote " + got + ", not in %.2f layout");
    check_sign(run, value);

    const ExactDecimal exact = exact_decimal(value);
    const std::string read_back = hundredths_of(text);
    if (std::fabs(value) < 1e16) {
        const std::string expected = rounded_at_places(exact, 2);
        if (read_back != expected) {
            fail(run.call + " wrote " + got + ": " + read_back + " hundredths instead of " + expected);
        }
        // A second opinion where the documented rule and glibc's printf agree.
        char reference[400];
        const int n = std::snprintf(reference, sizeof reference, "%.2f", value);
        if (text != std::string_view(reference, static_cast<std::size_t>(n))) {
            fail(run.call + " wrote " + got + ", printf %.2f writes " + reference);
        }
        return;
    }
    // From 1e16 on: the exact value's 18 leading digits rounded half to
    // even, then zeros.
    const SignificantDigits digits = significant_digits(exact, MAX_SIGNIFICANT_DIGITS);
    const std::string nearest = hundredths_from_18_digits(rounded(digits));
    if (read_back == nearest) return;
    fail(run.call + " wrote " + got + ": " + read_back + " hundredths instead of " + nearest +
         " (exact digits " + digits.truncated + "|" + digits.tail.substr(0, 30) + ")");
}

}  // namespace
}  // namespace nubo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nubo::fuzz;
    // The last digit kept: the hundredths, or the 18th digit from 1e16 on.
    const auto last_place = [](double value, const ExactDecimal& exact) {
        return std::fabs(value) < 1e16 ? -2 : leading_place(exact) - (nubo::MAX_SIGNIFICANT_DIGITS - 1);
    };
    check_with_near_tie(double_from_bytes(data, size), check, last_place);
    return 0;
}
