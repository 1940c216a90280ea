// read_bound against a reading of our own. We extract the accepted prefix
// (white space, sign, digits with at most one point, an exponent only when a
// digit follows "e" and its sign), convert it with std::from_chars, apply the
// range rules (beyond double: the largest double; below it: zero; both
// signed) and round to float; the result must match bit for bit, -0 included.
// "+INF", "-INF", "+NAN" and "-NAN" give infinities and a quiet NaN.
//
// A text whose magnitude rounds beyond the largest float ends the process
// with the Overflow report (_exit(3)), which libFuzzer would count as a
// finding. The oracle predicts it and then does not call read_bound. The
// prediction "no overflow" is checked on every call: the target is linked
// with --wrap=_exit, and an _exit from inside read_bound aborts with the text,
// so that libFuzzer keeps it as a crash.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "front/read_number.hpp"
#include "fuzz_support.hpp"

namespace nubo::fuzz {
namespace {

constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";

// What read_bound must do with a text.
struct ExpectedBound {
    bool overflow;   // it must end the run with the Overflow report
    bool nan;        // it must return a quiet NaN, of either sign
    float value;     // otherwise these bits
    std::string how; // how the oracle got there, for the failure message
};

std::size_t skip_digits(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(text[i])) ++i;
    return i;
}

// Returns whether the decimal number digits (the accepted prefix without its
// sign, known to be out of double's range) is at least 1, i.e. overflowed
// rather than underflowed. Its leading nonzero digit and its exponent decide:
// the value lies in [10^(p-1), 10^p) with p the leading digit's place plus
// the exponent.
bool at_least_one(std::string_view digits) {
    const std::size_t point = digits.find('.');
    const std::size_t mantissa_end = std::min(digits.find_first_of("eE"), digits.size());
    const std::size_t integer_end = std::min(point, mantissa_end);
    const std::size_t leading = digits.find_first_not_of("0.");
    if (leading >= mantissa_end) fail("from_chars called " + quoted(digits) + ", a zero, out of range");
    // The place of the leading digit: n for the first of n integer digits, 0
    // for the first decimal, -k after k zero decimals.
    const long place = leading < integer_end ? static_cast<long>(integer_end - leading) : -static_cast<long>(leading - point - 1);
    // Exponents are capped far beyond any place a text of fuzz size can have.
    constexpr long CAP = 1'000'000'000'000L;
    long exponent = 0;
    if (mantissa_end < digits.size()) {
        std::size_t j = mantissa_end + 1;
        const bool minus = digits[j] == '-';
        if (digits[j] == '+' || digits[j] == '-') ++j;
        for (; j < digits.size(); ++j) exponent = std::min(CAP, exponent * 10 + (digits[j] - '0'));
        if (minus) exponent = -exponent;
    }
    return place + exponent >= 1;
}

ExpectedBound expected_bound(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && WHITE_SPACE.find(text[i]) != std::string_view::npos) ++i;
    const bool has_sign = i < text.size() && (text[i] == '+' || text[i] == '-');
    const bool negative = has_sign && text[i] == '-';
    if (has_sign) ++i;
    const std::string_view rest = text.substr(i);
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (has_sign && rest.substr(0, 3) == "INF") return {false, false, negative ? -inf : inf, "signed INF"};
    if (has_sign && rest.substr(0, 3) == "NAN") return {false, true, 0.0f, "signed NAN"};

    const std::size_t start = i;
    const std::size_t integer_end = skip_digits(text, start);
    std::size_t end = integer_end;
    std::size_t mantissa_digits = integer_end - start;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction_end = skip_digits(text, end + 1);
        mantissa_digits += fraction_end - end - 1;
        end = fraction_end;
    }
    if (mantissa_digits == 0) return {false, false, 0.0f, "no mantissa digit"};
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t j = end + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && is_digit(text[j])) end = skip_digits(text, j);
    }
    const std::string_view accepted = text.substr(start, end - start);

    double value = 0.0;
    const std::from_chars_result result = std::from_chars(accepted.data(), accepted.data() + accepted.size(), value);
    if (result.ptr != accepted.data() + accepted.size()) {
        fail("from_chars stopped " + std::to_string(result.ptr - accepted.data()) + " bytes into the accepted text " + quoted(accepted));
    }
    std::string how = "from_chars(" + quoted(accepted) + ")";
    if (result.ec == std::errc::result_out_of_range) {
        const bool overflowed = at_least_one(accepted);
        value = overflowed ? std::numeric_limits<double>::max() : 0.0;
        how += overflowed ? " overflowed to the largest double" : " underflowed to 0";
    } else if (result.ec != std::errc()) {
        fail("from_chars rejected the accepted text " + quoted(accepted));
    }
    if (negative) value = -value;
    // Rounding to float in the default environment: round to nearest, an
    // infinity where the magnitude rounds beyond the largest float.
    const auto rounded = static_cast<float>(value);
    char shown[64];
    std::snprintf(shown, sizeof shown, " = %a, as float %a", value, static_cast<double>(rounded));
    return {std::isinf(rounded), false, rounded, how + shown};
}

// The text being read, for the _exit wrapper's report; null outside read_bound.
const std::string* text_inside_read_bound = nullptr;

std::uint32_t bits_of(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace
}  // namespace nubo::fuzz

// The linker sends every call of _exit here (-Wl,--wrap=_exit).
extern "C" [[noreturn]] void __real__exit(int status);
extern "C" [[noreturn]] void __wrap__exit(int status) {
    if (nubo::fuzz::text_inside_read_bound != nullptr) {
        nubo::fuzz::fail("read_bound(" + nubo::fuzz::quoted(*nubo::fuzz::text_inside_read_bound) + ") ended the process with status " +
                         std::to_string(status) + ", but the oracle predicted no overflow");
    }
    __real__exit(status);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nubo::fuzz;
    const std::string text = argument_text(data, size);
    const ExpectedBound expected = expected_bound(text);
    if (expected.overflow) return 0;  // read_bound would end the process

    text_inside_read_bound = &text;
    const float got = nubo::read_bound(text.c_str());
    text_inside_read_bound = nullptr;

    const bool quiet_nan = std::isnan(got) && (bits_of(got) & 0x0040'0000) != 0;
    const bool same = expected.nan ? quiet_nan : bits_of(got) == bits_of(expected.value);
    if (!same) {
        char instead[64] = "a quiet NaN";
        if (!expected.nan) std::snprintf(instead, sizeof instead, "%a (bits %08X)", static_cast<double>(expected.value), bits_of(expected.value));
        char message[160];
        std::snprintf(message, sizeof message, ") gave %a (bits %08X) instead of %s, by ", static_cast<double>(got), bits_of(got), instead);
        fail("read_bound(" + quoted(text) + message + expected.how);
    }
    return 0;
}
