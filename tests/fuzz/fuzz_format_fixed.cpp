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

#include "exact_decimal.hpp"
#include "fuzz_support.hpp"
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
    // Heap memory of exactly the documented size: ASan reports the first
    // byte written beyond it.
    const auto buffer = std::make_unique<char[]>(MAX_FIXED_CHARS);
    const std::size_t length = format_fixed(value, buffer.get());
    if (length > MAX_FIXED_CHARS) fail("format_fixed(" + describe(value) + ") returned length " + std::to_string(length));
    const std::string_view text(buffer.get(), length);
    const std::string got = quoted(text);

    if (std::isnan(value)) {
        if (text != "nan") fail("format_fixed(" + describe(value) + ") wrote " + got + " instead of \"nan\"");
        return;
    }
    if (std::isinf(value)) {
        const std::string_view expected = value < 0 ? "-inf" : "inf";
        if (text != expected) fail("format_fixed(" + describe(value) + ") wrote " + got + " instead of \"" + std::string(expected) + "\"");
        return;
    }
    if (!has_fixed_layout(text)) fail("format_fixed(" + describe(value) + ") wrote " + got + ", not in %.2f layout");
    if ((text[0] == '-') != std::signbit(value)) fail("format_fixed(" + describe(value) + ") wrote " + got + " with the wrong sign");

    const ExactDecimal exact = exact_decimal(value);
    const std::string read_back = hundredths_of(text);
    if (std::fabs(value) < 1e16) {
        const std::string expected = rounded_at_places(exact, 2);
        if (read_back != expected) {
            fail("format_fixed(" + describe(value) + ") wrote " + got + ": " + read_back + " hundredths instead of " + expected);
        }
        // A second opinion where the documented rule and glibc's printf agree.
        char reference[400];
        const int n = std::snprintf(reference, sizeof reference, "%.2f", value);
        if (text != std::string_view(reference, static_cast<std::size_t>(n))) {
            fail("format_fixed(" + describe(value) + ") wrote " + got + ", printf %.2f writes " + reference);
        }
        return;
    }
    // From 1e16 on: the exact value's 18 leading digits rounded half to
    // even, then zeros.
    const SignificantDigits digits = significant_digits(exact, MAX_SIGNIFICANT_DIGITS);
    const std::string nearest = hundredths_from_18_digits(rounded(digits));
    if (read_back == nearest) return;
    fail("format_fixed(" + describe(value) + ") wrote " + got + ": " + read_back + " hundredths instead of " + nearest +
         " (exact digits " + digits.truncated + "|" + digits.tail.substr(0, 30) + ")");
}

}  // namespace
}  // namespace nubo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nubo::fuzz;
    const double value = double_from_bytes(data, size);
    check(value);
    // Every input also checks the double nearest to the rounding tie next to
    // its value: random doubles almost never come close enough to one.
    if (!std::isfinite(value) || value == 0) return 0;
    const ExactDecimal exact = exact_decimal(value);
    const int last_place = std::fabs(value) < 1e16 ? -2 : leading_place(exact) - (nubo::MAX_SIGNIFICANT_DIGITS - 1);
    double near_tie = 0.0;
    if (read_double(tie_near(exact, last_place), &near_tie)) check(near_tie);
    return 0;
}
