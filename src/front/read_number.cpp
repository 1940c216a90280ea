#include "front/read_number.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "arith/float_error.hpp"

namespace nubo {
namespace {

// The white space that leads a number: space, \t, \n, \v, \f, \r.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(char c) { return static_cast<unsigned>(c - '0') < 10; }

std::size_t skip_space(std::string_view text, std::size_t i) {
    while (i < text.size() && is_space(text[i])) ++i;
    return i;
}

// Returns the index after the digits that start at i.
std::size_t skip_digits(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(text[i])) ++i;
    return i;
}

bool is_sign(char c) { return c == '+' || c == '-'; }

// Every float whose magnitude is below this double rounds to a finite float:
// it is FLT_MAX plus half its ulp, where round-half-even goes to infinity.
constexpr double FLOAT_OVERFLOW_THRESHOLD = 0x1.ffffffp127;

// The exponent saturates here rather than wrap. The bound is far beyond any
// count of leading zeros an argument can hold (Linux caps one at 128 KiB), so
// the saturated sum below still has the sign of the true magnitude.
constexpr std::int64_t EXPONENT_LIMIT = 1'000'000'000'000'000;

// What the scan of a decimal real found: the text std::from_chars will
// convert and the rough decimal magnitude that decides, when the conversion
// is out of range, whether it overflowed or underflowed.
struct DecimalText {
    std::string_view digits;  // mantissa and exponent, without a sign
    bool negative;
    // Position of the leading nonzero digit relative to the point, plus the
    // exponent: positive for magnitudes of at least 1.
    std::int64_t magnitude;
    bool has_mantissa;
};

// Scans the decimal real that starts at i (the sign already consumed).
DecimalText scan_decimal(std::string_view text, std::size_t i, bool negative) {
    const std::size_t start = i;
    const std::size_t integer_end = skip_digits(text, i);
    std::size_t end = integer_end;
    std::size_t fraction_end = integer_end;
    if (end < text.size() && text[end] == '.') {
        fraction_end = skip_digits(text, end + 1);
        end = fraction_end;
    }
    const bool has_fraction_digits = fraction_end > integer_end + 1;
    DecimalText scanned{{}, negative, 0, integer_end > start || has_fraction_digits};
    if (!scanned.has_mantissa) return scanned;

    // The exponent belongs to the number only when a digit follows "e" and
    // its optional sign; "1e" and "1e+" read as 1.
    std::int64_t exponent = 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t j = end + 1;
        bool exponent_negative = false;
        if (j < text.size() && is_sign(text[j])) exponent_negative = text[j++] == '-';
        if (j < text.size() && is_digit(text[j])) {
            for (; j < text.size() && is_digit(text[j]); ++j) {
                if (exponent < EXPONENT_LIMIT) exponent = exponent * 10 + (text[j] - '0');
            }
            if (exponent_negative) exponent = -exponent;
            end = j;
        }
    }

    // The leading nonzero digit fixes the magnitude; all zeros leave it
    // irrelevant, since zero is never out of range.
    std::int64_t position = static_cast<std::int64_t>(integer_end - start);
    for (std::size_t k = start; k < fraction_end; ++k) {
        if (text[k] == '.') continue;
        if (text[k] != '0') break;
        --position;
    }
    scanned.digits = text.substr(start, end - start);
    scanned.magnitude = position + exponent;
    return scanned;
}

// Converts scanned digits to double, correctly rounded, with the range rules:
// too large gives the largest double, too small gives zero, both signed.
double to_double(const DecimalText& scanned) {
    double value = 0.0;
    const char* first = scanned.digits.data();
    const char* last = first + scanned.digits.size();
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        value = scanned.magnitude > 0 ? std::numeric_limits<double>::max() : 0.0;
    }
    return scanned.negative ? -value : value;
}

// Returns whether the scanned magnitude rounds beyond the largest float.
bool overflows_float(const DecimalText& scanned) {
    const double value = to_double(scanned);
    return value >= FLOAT_OVERFLOW_THRESHOLD || value <= -FLOAT_OVERFLOW_THRESHOLD;
}

}  // namespace

std::int64_t read_count(std::string_view text) {
    std::size_t i = skip_space(text, 0);
    bool negative = false;
    if (i < text.size() && is_sign(text[i])) negative = text[i++] == '-';
    // Accumulate the magnitude as a negative number, whose range is one
    // larger, so that INT64_MIN itself reads back exactly.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        const int digit = text[i] - '0';
        if (value < (lowest + digit) / 10) {
            value = lowest;
        } else {
            value = value * 10 - digit;
        }
    }
    if (negative) return value;
    return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

float read_bound(std::string_view text) {
    std::size_t i = skip_space(text, 0);
    bool negative = false;
    const bool signed_text = i < text.size() && is_sign(text[i]);
    if (signed_text) negative = text[i++] == '-';

    const std::string_view rest = text.substr(i);
    if (signed_text && rest.starts_with("INF")) {
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (signed_text && rest.starts_with("NAN")) return std::numeric_limits<float>::quiet_NaN();

    const DecimalText scanned = scan_decimal(text, i, negative);
    if (!scanned.has_mantissa) return 0.0f;
    const double value = to_double(scanned);
    if (value >= FLOAT_OVERFLOW_THRESHOLD || value <= -FLOAT_OVERFLOW_THRESHOLD) {
        fatal_float_error(FloatErrorKind::overflow);
    }
    return static_cast<float>(value);
}

// The scans below retrace the two readers' steps only to find where each
// stops; the values are the readers' own.

CountReading read_count_text(std::string_view text) {
    std::size_t i = skip_space(text, 0);
    if (i < text.size() && is_sign(text[i])) ++i;
    const std::size_t end = skip_digits(text, i);
    return {read_count(text), end > i ? end : 0};
}

BoundReading read_bound_text(std::string_view text) {
    std::size_t i = skip_space(text, 0);
    const bool signed_text = i < text.size() && is_sign(text[i]);
    const bool negative = signed_text && text[i] == '-';
    if (signed_text) ++i;
    const std::string_view rest = text.substr(i);
    if (signed_text && (rest.starts_with("INF") || rest.starts_with("NAN"))) {
        return {read_bound(text), i + 3, false};
    }
    const DecimalText scanned = scan_decimal(text, i, negative);
    if (!scanned.has_mantissa) return {0.0f, 0, false};
    const std::size_t end = i + scanned.digits.size();
    if (overflows_float(scanned)) return {0.0f, end, true};
    return {read_bound(text), end, false};
}

}  // namespace nubo
