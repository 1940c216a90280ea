#include "generator/format_number.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace nubo {
namespace {

// 10^0 to 10^349 as the nearest long double to each. Up to 10^27 they are
// exact (5^27 < 2^64); the rest are rounded once, by the compiler, so a scale
// by 10^q is one correctly rounded power and one rounded operation.
constexpr int POWER_TABLE_SIZE = 350;
constexpr long double POWERS_OF_TEN[POWER_TABLE_SIZE] = {
    1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L,
    1e30L, 1e31L, 1e32L, 1e33L, 1e34L, 1e35L, 1e36L, 1e37L, 1e38L, 1e39L,
    1e40L, 1e41L, 1e42L, 1e43L, 1e44L, 1e45L, 1e46L, 1e47L, 1e48L, 1e49L,
    1e50L, 1e51L, 1e52L, 1e53L, 1e54L, 1e55L, 1e56L, 1e57L, 1e58L, 1e59L,
    1e60L, 1e61L, 1e62L, 1e63L, 1e64L, 1e65L, 1e66L, 1e67L, 1e68L, 1e69L,
    1e70L, 1e71L, 1e72L, 1e73L, 1e74L, 1e75L, 1e76L, 1e77L, 1e78L, 1e79L,
    1e80L, 1e81L, 1e82L, 1e83L, 1e84L, 1e85L, 1e86L, 1e87L, 1e88L, 1e89L,
    1e90L, 1e91L, 1e92L, 1e93L, 1e94L, 1e95L, 1e96L, 1e97L, 1e98L, 1e99L,
    1e100L, 1e101L, 1e102L, 1e103L, 1e104L, 1e105L, 1e106L, 1e107L, 1e108L, 1e109L,
    1e110L, 1e111L, 1e112L, 1e113L, 1e114L, 1e115L, 1e116L, 1e117L, 1e118L, 1e119L,
    1e120L, 1e121L, 1e122L, 1e123L, 1e124L, 1e125L, 1e126L, 1e127L, 1e128L, 1e129L,
    1e130L, 1e131L, 1e132L, 1e133L, 1e134L, 1e135L, 1e136L, 1e137L, 1e138L, 1e139L,
    1e140L, 1e141L, 1e142L, 1e143L, 1e144L, 1e145L, 1e146L, 1e147L, 1e148L, 1e149L,
    1e150L, 1e151L, 1e152L, 1e153L, 1e154L, 1e155L, 1e156L, 1e157L, 1e158L, 1e159L,
    1e160L, 1e161L, 1e162L, 1e163L, 1e164L, 1e165L, 1e166L, 1e167L, 1e168L, 1e169L,
    1e170L, 1e171L, 1e172L, 1e173L, 1e174L, 1e175L, 1e176L, 1e177L, 1e178L, 1e179L,
    1e180L, 1e181L, 1e182L, 1e183L, 1e184L, 1e185L, 1e186L, 1e187L, 1e188L, 1e189L,
    1e190L, 1e191L, 1e192L, 1e193L, 1e194L, 1e195L, 1e196L, 1e197L, 1e198L, 1e199L,
    1e200L, 1e201L, 1e202L, 1e203L, 1e204L, 1e205L, 1e206L, 1e207L, 1e208L, 1e209L,
    1e210L, 1e211L, 1e212L, 1e213L, 1e214L, 1e215L, 1e216L, 1e217L, 1e218L, 1e219L,
    1e220L, 1e221L, 1e222L, 1e223L, 1e224L, 1e225L, 1e226L, 1e227L, 1e228L, 1e229L,
    1e230L, 1e231L, 1e232L, 1e233L, 1e234L, 1e235L, 1e236L, 1e237L, 1e238L, 1e239L,
    1e240L, 1e241L, 1e242L, 1e243L, 1e244L, 1e245L, 1e246L, 1e247L, 1e248L, 1e249L,
    1e250L, 1e251L, 1e252L, 1e253L, 1e254L, 1e255L, 1e256L, 1e257L, 1e258L, 1e259L,
    1e260L, 1e261L, 1e262L, 1e263L, 1e264L, 1e265L, 1e266L, 1e267L, 1e268L, 1e269L,
    1e270L, 1e271L, 1e272L, 1e273L, 1e274L, 1e275L, 1e276L, 1e277L, 1e278L, 1e279L,
    1e280L, 1e281L, 1e282L, 1e283L, 1e284L, 1e285L, 1e286L, 1e287L, 1e288L, 1e289L,
    1e290L, 1e291L, 1e292L, 1e293L, 1e294L, 1e295L, 1e296L, 1e297L, 1e298L, 1e299L,
    1e300L, 1e301L, 1e302L, 1e303L, 1e304L, 1e305L, 1e306L, 1e307L, 1e308L, 1e309L,
    1e310L, 1e311L, 1e312L, 1e313L, 1e314L, 1e315L, 1e316L, 1e317L, 1e318L, 1e319L,
    1e320L, 1e321L, 1e322L, 1e323L, 1e324L, 1e325L, 1e326L, 1e327L, 1e328L, 1e329L,
    1e330L, 1e331L, 1e332L, 1e333L, 1e334L, 1e335L, 1e336L, 1e337L, 1e338L, 1e339L,
    1e340L, 1e341L, 1e342L, 1e343L, 1e344L, 1e345L, 1e346L, 1e347L, 1e348L, 1e349L,
};

// 10^0 to 10^19, every power that fits in 64 bits.
constexpr std::uint64_t INTEGER_POWERS_OF_TEN[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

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

// Fixed notation is exact while 100 * |value| stays below 10^18: the product
// of a double and 100 needs at most 53 + 7 bits, which extended precision
// holds, and the rounded integer has at most 18 digits.
constexpr long double EXACT_FIXED_LIMIT = 1e16L;

// Digits of the "%e" mantissa: one before the point, six after.
constexpr int EXPONENT_DIGITS = 7;

// Returns x rounded to an integer, half to even; requires 0 <= x < 2^64.
// Independent of the rounding mode, like the draw's truncation.
std::uint64_t round_half_even(long double x) {
    const long double whole = std::trunc(x);
    const long double fraction = x - whole;  // exact: both share x's exponent range
    auto n = static_cast<std::uint64_t>(whole);
    if (fraction > 0.5L || (fraction == 0.5L && (n & 1) != 0)) ++n;
    return n;
}

// Returns a * 10^shift, one rounding in extended precision; requires
// |shift| < POWER_TABLE_SIZE. Division by an exact power keeps negative
// shifts correctly rounded as far as 10^-27.
long double scale_by_power_of_ten(long double a, int shift) {
    return shift >= 0 ? a * POWERS_OF_TEN[shift] : a / POWERS_OF_TEN[-shift];
}

// Returns floor(log2 a) for a normal positive a: its biased exponent field
// less the bias. Every double is normal as a long double, so no extended
// subnormal reaches here.
int binary_exponent(long double a) {
    unsigned char bytes[sizeof a];
    std::memcpy(bytes, &a, sizeof a);
    const int field = ((bytes[9] & 0x7F) << 8) | bytes[8];  // x87 layout: sign and exponent above the significand
    return field - 16383;
}

// Returns floor(e * log10 2) for |e| <= 1650: 78913 / 2^18 is log10 2 to
// enough places, and the shift of a negative product rounds down.
int floor_log10_pow2(int e) {
    assert(e >= -1650 && e <= 1650);
    return (e * 78913) >> 18;
}

// A non-negative integer of up to BIG_LIMBS * 32 bits, least significant
// limb first: enough for any double times any power of ten the formatters
// use, or a 64-bit integer times 2^1140 (about 2^1200 at most).
constexpr int BIG_LIMBS = 48;

struct BigNumber {
    std::uint32_t limbs[BIG_LIMBS];
    int size;  // limbs in use; the top one is non-zero, or size is 0
};

BigNumber big_from(std::uint64_t n) {
    BigNumber x{{static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n >> 32)}, 2};
    while (x.size > 0 && x.limbs[x.size - 1] == 0) --x.size;
    return x;
}

void big_multiply(BigNumber& x, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < x.size; ++i) {
        carry += static_cast<std::uint64_t>(x.limbs[i]) * factor;
        x.limbs[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    if (carry != 0) {
        assert(x.size < BIG_LIMBS);
        x.limbs[x.size++] = static_cast<std::uint32_t>(carry);
    }
}

// Multiplies x by 10^n, nine digits at a time.
void big_multiply_power_of_ten(BigNumber& x, int n) {
    for (; n >= 9; n -= 9) big_multiply(x, 1000000000U);
    big_multiply(x, static_cast<std::uint32_t>(INTEGER_POWERS_OF_TEN[n]));
}

void big_shift_left(BigNumber& x, int bits) {
    if (x.size == 0) return;
    const int whole = bits / 32;
    const int rest = bits % 32;
    assert(x.size + whole + 1 <= BIG_LIMBS);
    x.limbs[x.size + whole] = 0;
    for (int i = x.size - 1; i >= 0; --i) {
        const std::uint64_t wide = static_cast<std::uint64_t>(x.limbs[i]) << rest;
        x.limbs[i + whole + 1] |= static_cast<std::uint32_t>(wide >> 32);
        x.limbs[i + whole] = static_cast<std::uint32_t>(wide);
    }
    for (int i = 0; i < whole; ++i) x.limbs[i] = 0;
    x.size += whole + 1;
    while (x.size > 0 && x.limbs[x.size - 1] == 0) --x.size;
}

// Returns -1, 0 or 1 as x is below, equal to or above y.
int big_compare(const BigNumber& x, const BigNumber& y) {
    if (x.size != y.size) return x.size < y.size ? -1 : 1;
    for (int i = x.size - 1; i >= 0; --i)
        if (x.limbs[i] != y.limbs[i]) return x.limbs[i] < y.limbs[i] ? -1 : 1;
    return 0;
}

// Returns -1, 0 or 1 as a * 10^shift is below, equal to or above k + 1/2,
// exactly. Requires a > 0 finite.
int compare_scaled_with_half(long double a, int shift, std::uint64_t k) {
    // a = significand * 2^power, the significand with its integer bit.
    unsigned char bytes[sizeof a];
    std::memcpy(bytes, &a, sizeof a);
    std::uint64_t significand;
    std::memcpy(&significand, bytes, sizeof significand);
    const int power = binary_exponent(a) - 63;
    // Compare 2 * a * 10^shift with 2k + 1, both sides made integers.
    BigNumber left = big_from(significand);
    BigNumber right = big_from(2 * k + 1);
    if (shift >= 0) big_multiply_power_of_ten(left, shift); else big_multiply_power_of_ten(right, -shift);
    if (power + 1 >= 0) big_shift_left(left, power + 1); else big_shift_left(right, -(power + 1));
    return big_compare(left, right);
}

// Returns a * 10^shift rounded to an integer, half to even, exactly. The
// extended product decides, unless it lies so near a half that its rounding
// could have carried it across or onto it; then exact integer arithmetic
// does. Requires a > 0 finite, |shift| < POWER_TABLE_SIZE and the product
// below 2^63.
std::uint64_t round_scaled(long double a, int shift) {
    const long double scaled = scale_by_power_of_ten(a, shift);
    const long double whole = std::trunc(scaled);
    // The product is off by at most two roundings of 2^-64 of its size: the
    // power's own (beyond 10^27) and the multiplication's or division's.
    const long double margin = scaled * 0x1p-62L;
    if (std::fabs(scaled - whole - 0.5L) > margin) return round_half_even(scaled);
    const auto below = static_cast<std::uint64_t>(whole);
    const int order = compare_scaled_with_half(a, shift, below);
    return order > 0 || (order == 0 && (below & 1) != 0) ? below + 1 : below;
}

// The leading digits of a positive number: a is close to
// digits * 10^(exponent - count + 1), with digits of exactly count decimal
// digits.
struct ScaledDigits {
    std::uint64_t digits;
    int exponent;
};

// Returns the count leading digits of a, rounded half to even, and the
// decimal exponent of the first. Requires a > 0 finite and 1 <= count <= 18.
ScaledDigits scale_to_digits(long double a, int count) {
    // floor(log2 a * log10 2) is floor(log10 a) or one less; the loop below
    // moves the exponent until the rounded digits have the wanted length.
    int exponent = floor_log10_pow2(binary_exponent(a));
    const std::uint64_t low = INTEGER_POWERS_OF_TEN[count - 1];
    const std::uint64_t high = INTEGER_POWERS_OF_TEN[count];
    std::uint64_t digits = 0;
    // Three rounds suffice: the estimate is at most one low, and a carry to
    // count + 1 digits moves it up once more.
    for (int round = 0; round < 3; ++round) {
        digits = round_scaled(a, count - 1 - exponent);
        if (digits >= high) {
            ++exponent;
        } else if (digits < low) {
            --exponent;
        } else {
            break;
        }
    }
    return {digits, exponent};
}

// Writes the count decimal digits of n, with leading zeros, at out; requires
// n < 10^count.
void write_digits(std::uint64_t n, int count, char* out) {
    char* p = out + count;
    while (p - out >= 2) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * (n % 100), 2);
        n /= 100;
    }
    if (p > out) *--p = static_cast<char>('0' + n % 10);
}

// Returns the number of decimal digits of n, at least 1.
int digit_count(std::uint64_t n) {
    int count = 1;
    while (count < 20 && n >= INTEGER_POWERS_OF_TEN[count]) ++count;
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

// Writes the hundredths n as "I.FF", at least "0.FF"; returns the length.
std::size_t write_hundredths(std::uint64_t hundredths, char* out) {
    const int count = std::max(digit_count(hundredths), 3);
    write_digits(hundredths / 100, count - 2, out);
    out[count - 2] = '.';
    write_digits(hundredths % 100, 2, out + count - 1);
    return static_cast<std::size_t>(count) + 1;
}

// Writes a >= 1e16 from its 18 leading digits; every later digit position,
// before or after the point, is written as 0. Returns the length.
std::size_t write_wide_fixed(long double a, char* out) {
    const ScaledDigits scaled = scale_to_digits(a, MAX_SIGNIFICANT_DIGITS);
    const int integer_digits = scaled.exponent + 1;  // at least 17
    char digits[MAX_SIGNIFICANT_DIGITS + 2];
    write_digits(scaled.digits, MAX_SIGNIFICANT_DIGITS, digits);
    digits[MAX_SIGNIFICANT_DIGITS] = '0';
    digits[MAX_SIGNIFICANT_DIGITS + 1] = '0';
    char* p = out;
    const int leading = integer_digits < MAX_SIGNIFICANT_DIGITS ? integer_digits : MAX_SIGNIFICANT_DIGITS;
    std::memcpy(p, digits, static_cast<std::size_t>(leading));
    p += leading;
    if (integer_digits > MAX_SIGNIFICANT_DIGITS) {
        const auto zeros = static_cast<std::size_t>(integer_digits - MAX_SIGNIFICANT_DIGITS);
        std::memset(p, '0', zeros);
        p += zeros;
    }
    *p++ = '.';
    std::memcpy(p, digits + leading, 2);  // the 18th digit or zeros
    p += 2;
    return static_cast<std::size_t>(p - out);
}

// Writes "e", the exponent's sign and at least two of its digits.
std::size_t write_exponent_part(int exponent, char* out) {
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    const auto magnitude = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
    const int count = magnitude >= 100 ? 3 : 2;
    write_digits(magnitude, count, out + 2);
    return 2 + static_cast<std::size_t>(count);
}

}  // namespace

std::size_t format_fixed(double value, char* out) {
    if (!std::isfinite(value)) return write_non_finite(value, out);
    std::size_t length = 0;
    if (std::signbit(value)) out[length++] = '-';
    const long double a = std::fabs(static_cast<long double>(value));
    if (a < EXACT_FIXED_LIMIT) return length + write_hundredths(round_half_even(a * 100.0L), out + length);
    return length + write_wide_fixed(a, out + length);
}

std::size_t format_exponent(double value, char* out) {
    if (!std::isfinite(value)) return write_non_finite(value, out);
    std::size_t length = 0;
    if (std::signbit(value)) out[length++] = '-';
    const long double a = std::fabs(static_cast<long double>(value));
    const ScaledDigits scaled = a == 0.0L ? ScaledDigits{0, 0} : scale_to_digits(a, EXPONENT_DIGITS);
    char digits[EXPONENT_DIGITS];
    write_digits(scaled.digits, EXPONENT_DIGITS, digits);
    out[length++] = digits[0];
    out[length++] = '.';
    std::memcpy(out + length, digits + 1, EXPONENT_DIGITS - 1);
    length += EXPONENT_DIGITS - 1;
    return length + write_exponent_part(scaled.exponent, out + length);
}

}  // namespace nubo
