#include "generator/format_number.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/wide_words.hpp"

namespace nubo {
namespace {

// The two-digit texts of 0 to 99, so that digits come out in pairs.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

// Below this magnitude the hundredths of a double are found exactly with
// 64-bit integers: its significand times 100 needs at most 53 + 7 bits, and
// 100 * 1e16 stays below 2^64. From here on only 18 digits are generated.
constexpr double EXACT_FIXED_LIMIT = 1e16;

// Digits of the "%e" mantissa after the point.
constexpr int EXPONENT_DECIMALS = 6;

// The fields of a double: |value| = significand * 2^exponent.
constexpr int DOUBLE_FRACTION_BITS = 52;
constexpr int DOUBLE_EXPONENT_BIAS = 1023;

// Returns x / 2^shift rounded to an integer, half to even; requires
// 0 < shift < 64.
std::uint64_t shift_right_half_even(std::uint64_t x, int shift) {
    assert(shift > 0 && shift < 64);
    const std::uint64_t quotient = x >> shift;
    const std::uint64_t remainder = x & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return remainder > half || (remainder == half && (quotient & 1) != 0) ? quotient + 1 : quotient;
}

// Returns a * 100 rounded to an integer, half to even, exactly; requires
// 0 <= a < EXACT_FIXED_LIMIT.
std::uint64_t exact_hundredths(double a) {
    assert(a >= 0.0 && a < EXACT_FIXED_LIMIT);
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const auto field = static_cast<int>(bits >> DOUBLE_FRACTION_BITS);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << DOUBLE_FRACTION_BITS) - 1);
    // Subnormals have no integer bit and the exponent of the smallest normal.
    const std::uint64_t significand = field == 0 ? fraction : fraction | (std::uint64_t{1} << DOUBLE_FRACTION_BITS);
    const int exponent = (field == 0 ? 1 : field) - DOUBLE_EXPONENT_BIAS - DOUBLE_FRACTION_BITS;
    const std::uint64_t scaled = significand * 100;  // below 2^60
    if (exponent >= 0) return scaled << exponent;    // a < 2^54, so at most 2^61
    // Below 2^60 / 2^62 the quotient is under a quarter: zero, and no tie.
    if (exponent < -62) return 0;
    return shift_right_half_even(scaled, -exponent);
}

// Returns the number of decimal digits of n, at least 1.
int digit_count(std::uint64_t n) {
    int count = 1;
    for (std::uint64_t bound = 10; count < 20 && n >= bound; bound *= 10) ++count;
    return count;
}

// Writes "inf", "-inf" or "nan"; the table never holds one, since a
// non-finite bound ends the run first.
std::size_t write_non_finite(double value, char* out) {
    const char* text = std::isnan(value) ? "nan" : std::signbit(value) ? "-inf" : "inf";
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
}

// Writes hundredths as "I.FF", at least "0.FF"; returns the length.
std::size_t write_hundredths(std::uint64_t hundredths, char* out) {
    const int count = std::max(digit_count(hundredths), 3);
    format_digits(hundredths / 100, count - 2, out);
    out[count - 2] = '.';
    format_digits(hundredths % 100, 2, out + count - 1);
    return static_cast<std::size_t>(count) + 1;
}

// The leading digits of a positive double, correctly rounded, and the
// decimal exponent of the first: value ~ 0.d1d2... * 10^(exponent + 1).
struct LeadingDigits {
    char digits[MAX_SIGNIFICANT_DIGITS];
    int exponent;
};

// Returns the 18 leading digits of a > 0 finite. std::to_chars gives the
// correctly rounded, locale-independent "d.ddd...e+XX"; only its digits and
// exponent are kept.
LeadingDigits leading_digits(double a) {
    char text[MAX_SIGNIFICANT_DIGITS + 8];
    const auto result = std::to_chars(text, text + sizeof text, a, std::chars_format::scientific,
                                      MAX_SIGNIFICANT_DIGITS - 1);
    assert(result.ec == std::errc{});
    LeadingDigits leading{};
    leading.digits[0] = text[0];
    std::memcpy(leading.digits + 1, text + 2, MAX_SIGNIFICANT_DIGITS - 1);  // past the point
    const char* e = text + 1 + MAX_SIGNIFICANT_DIGITS;                        // at the 'e'
    std::from_chars(e + 1 + (e[1] == '+'), result.ptr, leading.exponent);
    return leading;
}

// Writes a >= 1e16 from its 18 leading digits; every later digit position,
// before or after the point, is written as 0. Returns the length.
std::size_t write_wide_fixed(double a, char* out) {
    const LeadingDigits leading = leading_digits(a);
    const int integer_digits = leading.exponent + 1;  // at least 17
    char digits[MAX_SIGNIFICANT_DIGITS + 2];
    std::memcpy(digits, leading.digits, MAX_SIGNIFICANT_DIGITS);
    digits[MAX_SIGNIFICANT_DIGITS] = '0';
    digits[MAX_SIGNIFICANT_DIGITS + 1] = '0';
    char* p = out;
    const int leading_count = std::min(integer_digits, MAX_SIGNIFICANT_DIGITS);
    std::memcpy(p, digits, static_cast<std::size_t>(leading_count));
    p += leading_count;
    if (integer_digits > MAX_SIGNIFICANT_DIGITS) {
        const auto zeros = static_cast<std::size_t>(integer_digits - MAX_SIGNIFICANT_DIGITS);
        std::memset(p, '0', zeros);
        p += zeros;
    }
    *p++ = '.';
    std::memcpy(p, digits + leading_count, 2);  // the 18th digit or zeros
    p += 2;
    return static_cast<std::size_t>(p - out);
}

// The exponent form of magnitudes between these powers of two is made here,
// exactly, in 128-bit integers: a table's masses and most of what a user
// gives lie between them, and this is four times faster than to_chars. Where
// the compiler has no 128-bit integer (and in the portable build) the pair
// of 64-bit words does the same arithmetic with a few more multiplications,
// which still leaves to_chars far behind.
constexpr int EXACT_EXPONENT_MIN_BINARY = -10;  // 2^-10 ~ 9.8e-4
constexpr int EXACT_EXPONENT_MAX_BINARY = 48;   // below 2^49 ~ 5.6e14

constexpr std::uint64_t POWERS_OF_TEN[] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
    1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
};

constexpr std::uint64_t MANTISSA_LOW = 1000000;    // seven digits: d.dddddd
constexpr std::uint64_t MANTISSA_HIGH = 10000000;

// Returns significand * 2^-shift * 10^scale rounded to an integer, half to
// even, where scale may be negative; the ranges of EXACT_EXPONENT_* keep
// every product below 2^90 and every divisor below 2^60.
std::uint64_t scaled_half_even(std::uint64_t significand, int shift, int scale) {
    if (scale >= 0) {
        const PlatformWide product = wide_product<PlatformWide>(significand, POWERS_OF_TEN[scale]);
        const PlatformWide quotient = shifted_right(product, shift);
        const PlatformWide remainder = wide_difference(product, shifted_left(quotient, shift));
        const PlatformWide half = shifted_left(wide_from<PlatformWide>(0, 1), shift - 1);
        // The quotient is below 2^64: the mantissa has at most eight digits.
        const std::uint64_t kept = low_word(quotient);
        const bool up = wide_less(half, remainder) || (wide_equal(remainder, half) && (kept & 1) != 0);
        return kept + up;
    }
    const std::uint64_t divisor = POWERS_OF_TEN[-scale] << shift;
    const std::uint64_t quotient = significand / divisor;
    const std::uint64_t twice_remainder = 2 * (significand - quotient * divisor);
    const bool up = twice_remainder > divisor || (twice_remainder == divisor && (quotient & 1) != 0);
    return quotient + up;
}

// Writes a > 0 as d.dddddde+XX or d.dddddde-XX and returns the length, or
// returns 0 when a lies outside the exact range.
std::size_t write_exact_exponent(double a, char* out) {
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const int binary = static_cast<int>(bits >> DOUBLE_FRACTION_BITS) - DOUBLE_EXPONENT_BIAS;  // floor(log2 a)
    if (binary < EXACT_EXPONENT_MIN_BINARY || binary > EXACT_EXPONENT_MAX_BINARY) return 0;
    const std::uint64_t significand =
        (bits & ((std::uint64_t{1} << DOUBLE_FRACTION_BITS) - 1)) | (std::uint64_t{1} << DOUBLE_FRACTION_BITS);
    const int shift = DOUBLE_FRACTION_BITS - binary;  // a = significand * 2^-shift, shift in 4..62
    // floor(binary * log10(2)) is the decimal exponent or one below it.
    int decimal = (binary * 78913) >> 18;
    std::uint64_t mantissa = scaled_half_even(significand, shift, EXPONENT_DECIMALS - decimal);
    if (mantissa >= MANTISSA_HIGH) {
        // Either the exponent was one short, or the digits rounded up to
        // 10.000000; one more power of ten handles both.
        ++decimal;
        mantissa = scaled_half_even(significand, shift, EXPONENT_DECIMALS - decimal);
    }
    assert(mantissa >= MANTISSA_LOW && mantissa < MANTISSA_HIGH);
    out[0] = static_cast<char>('0' + mantissa / MANTISSA_LOW);
    out[1] = '.';
    format_digits(mantissa % MANTISSA_LOW, EXPONENT_DECIMALS, out + 2);
    out[8] = 'e';
    out[9] = decimal < 0 ? '-' : '+';
    format_digits(static_cast<std::uint64_t>(decimal < 0 ? -decimal : decimal), 2, out + 10);
    return 12;
}

}  // namespace

void format_digits(std::uint64_t n, int count, char* out) {
    assert(count >= 0 && count <= 20);
    char* p = out + count;
    while (p - out >= 2) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * (n % 100), 2);
        n /= 100;
    }
    if (p > out) *--p = static_cast<char>('0' + n % 10);
}

std::size_t format_integer(std::int64_t value, char* out) {
    std::size_t sign = 0;
    // The magnitude in unsigned arithmetic, so that INT64_MIN has one too.
    auto magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        out[sign++] = '-';
        magnitude = 0 - magnitude;
    }
    const int count = digit_count(magnitude);
    format_digits(magnitude, count, out + sign);
    return sign + static_cast<std::size_t>(count);
}

std::size_t format_fixed(double value, char* out) {
    if (!std::isfinite(value)) return write_non_finite(value, out);
    std::size_t length = 0;
    if (std::signbit(value)) out[length++] = '-';
    const double a = std::fabs(value);
    if (a < EXACT_FIXED_LIMIT) return length + write_hundredths(exact_hundredths(a), out + length);
    return length + write_wide_fixed(a, out + length);
}

std::size_t format_exponent(double value, char* out) {
    if (!std::isfinite(value)) return write_non_finite(value, out);
    const std::size_t sign = std::signbit(value) ? 1 : 0;
    if (sign != 0) out[0] = '-';
    if (const std::size_t length = write_exact_exponent(std::fabs(value), out + sign)) return sign + length;
    // to_chars lays out "%e" exactly, "-0.000000e+00" and three-digit
    // exponents included, with correctly rounded digits.
    const auto result = std::to_chars(out, out + MAX_EXPONENT_CHARS, value, std::chars_format::scientific,
                                      EXPONENT_DECIMALS);
    assert(result.ec == std::errc{});
    return static_cast<std::size_t>(result.ptr - out);
}

}  // namespace nubo
