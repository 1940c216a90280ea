// format_exponent against the exact value: every double, formatted into a
// buffer of exactly MAX_EXPONENT_CHARS bytes, must come out in "%e" layout
// with the seven leading digits of the exact value rounded half to even.
// Each input checks two doubles: its own, and the one nearest to the
// rounding tie at the seventh digit next to it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "formatter_check.hpp"
#include "generator/format_number.hpp"

namespace nubo::fuzz {
namespace {

constexpr std::size_t MANTISSA_DIGITS = 7;

// The number a text of "%e" layout stands for: digits * 10^(exponent - 6).
struct ReadBack {
    std::string digits;  // the seven mantissa digits
    int exponent;
};

// Whether text is laid out as "%e" lays out a finite number: an optional
// "-", d.dddddd, "e", a sign and two exponent digits, or three without a
// leading zero from 100 on. Reads it back into *out.
bool read_exponent_layout(std::string_view text, ReadBack* out) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    if (text.size() != 12 && text.size() != 13) return false;
    if (text[1] != '.' || text[8] != 'e' || (text[9] != '+' && text[9] != '-')) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != 1 && i != 8 && i != 9 && !is_digit(text[i])) return false;
    }
    const std::string_view exponent_digits = text.substr(10);
    if (exponent_digits.size() == 3 && exponent_digits[0] == '0') return false;
    out->digits = std::string(text.substr(0, 1)) + std::string(text.substr(2, 6));
    out->exponent = std::atoi(std::string(exponent_digits).c_str()) * (text[9] == '-' ? -1 : 1);
    return true;
}

void check(double value) {
    FormatterRun run;
    if (!run_formatter("format_exponent", format_exponent, MAX_EXPONENT_CHARS, value, run)) return;
    const std::string_view text = run.text;
    const std::string& got = run.got;
    ReadBack read_back;
    if (!read_exponent_layout(text, &read_back)) fail(run.call + " wrote " + got + ", not in %e layout");
    check_sign(run, value);

    const ExactDecimal exact = exact_decimal(value);
    SignificantDigits expected{"0000000", "", 0};  // zero is 0.000000e+00
    if (exact.digits != "0") expected = rounded(significant_digits(exact, MANTISSA_DIGITS));
    if (read_back.digits != expected.truncated || read_back.exponent != expected.exponent) {
        const SignificantDigits exact_digits = exact.digits != "0" ? significant_digits(exact, MANTISSA_DIGITS) : expected;
        fail(run.call + " wrote " + got + ": " + read_back.digits + " e" + std::to_string(read_back.exponent) +
             " instead of " + expected.truncated + " e" + std::to_string(expected.exponent) + " (exact digits " + exact_digits.truncated + "|" +
             exact_digits.tail.substr(0, 30) + ")");
    }
    // A second opinion: glibc's printf rounds %e correctly, half to even.
    char reference[64];
    const int n = std::snprintf(reference, sizeof reference, "%e", value);
    if (text != std::string_view(reference, static_cast<std::size_t>(n))) {
        fail(run.call + " wrote " + got + ", printf %e writes " + reference);
    }
}

}  // namespace
}  // namespace nubo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nubo::fuzz;
    // The last digit kept: the seventh significant one.
    const auto last_place = [](double, const ExactDecimal& exact) {
        return leading_place(exact) - static_cast<int>(MANTISSA_DIGITS - 1);
    };
    check_with_near_tie(double_from_bytes(data, size), check, last_place);
    return 0;
}
