// read_bound against an exact reader written with integers, on every target:
// texts within a double's unit of the boundaries where rounding to float or
// to double changes its mind, the products m * 10^k that std::from_chars
// works out in double arithmetic, the subnormal limits of both types, the
// float overflow threshold, and random texts. The reader compares the
// decimal m * 10^e exactly with the midpoints between doubles and between
// floats; it knows nothing of from_chars, strtod or the unit's precision.
//
// The number of generated texts is NUBO_READ_EXACT_CASES from the
// environment, or the build's default (smaller under qemu, where it runs
// some six times slower).
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "arith/float_error.hpp"
#include "exact_decimal.hpp"
#include "float_report.hpp"
#include "front/read_number.hpp"

#ifndef NUBO_READ_EXACT_CASES
#define NUBO_READ_EXACT_CASES 100000
#endif

namespace nubo {
namespace {

using fuzz::Limbs;

// ---- Natural numbers beyond exact_decimal.hpp's multiply and divide ----

int bit_length(const Limbs& n) {
    return n.empty() ? 0 : 32 * static_cast<int>(n.size() - 1) + static_cast<int>(std::bit_width(n.back()));
}

// n <- n + addend.
void add(Limbs& n, std::uint32_t addend) {
    for (std::uint32_t& limb : n) {
        const std::uint64_t sum = std::uint64_t{limb} + addend;
        limb = static_cast<std::uint32_t>(sum);
        addend = static_cast<std::uint32_t>(sum >> 32);
        if (addend == 0) return;
    }
    if (addend != 0) n.push_back(addend);
}

// n <- n * 10^power, for power >= 0.
void multiply_by_power_of_ten(Limbs& n, int power) {
    for (; power >= 9; power -= 9) fuzz::multiply(n, 1'000'000'000);
    std::uint32_t rest = 1;
    for (int k = 0; k < power; ++k) rest *= 10;
    fuzz::multiply(n, rest);
}

// n <- n * 2^bits, for bits >= 0.
void shift_left(Limbs& n, int bits) {
    if (n.empty()) return;
    const int rest = bits % 32;
    Limbs shifted(static_cast<std::size_t>(bits / 32), 0);
    std::uint32_t carry = 0;
    for (const std::uint32_t limb : n) {
        shifted.push_back(limb << rest | carry);
        carry = rest == 0 ? 0 : limb >> (32 - rest);
    }
    if (carry != 0) shifted.push_back(carry);
    n = std::move(shifted);
}

// Returns limb k of y * 2^shift.
std::uint32_t shifted_limb(const Limbs& y, int shift, std::ptrdiff_t k) {
    const std::ptrdiff_t i = k - shift / 32;
    const int rest = shift % 32;
    const auto size = static_cast<std::ptrdiff_t>(y.size());
    const std::uint32_t low = i >= 0 && i < size ? y[static_cast<std::size_t>(i)] << rest : 0;
    const std::uint32_t high =
        rest != 0 && i >= 1 && i - 1 < size ? y[static_cast<std::size_t>(i - 1)] >> (32 - rest) : 0;
    return low | high;
}

// Returns -1, 0 or +1 as x is below, equal to or above y * 2^shift.
int compare_shifted(const Limbs& x, const Limbs& y, int shift) {
    const std::ptrdiff_t top = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(x.size()),
                                                        static_cast<std::ptrdiff_t>(y.size()) + shift / 32 + 1);
    for (std::ptrdiff_t k = top - 1; k >= 0; --k) {
        const std::uint32_t a = k < static_cast<std::ptrdiff_t>(x.size()) ? x[static_cast<std::size_t>(k)] : 0;
        const std::uint32_t b = shifted_limb(y, shift, k);
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

// x <- x - y * 2^shift; requires x >= y * 2^shift.
void subtract_shifted(Limbs& x, const Limbs& y, int shift) {
    std::uint32_t borrow = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        const std::uint64_t take = std::uint64_t{shifted_limb(y, shift, static_cast<std::ptrdiff_t>(k))} + borrow;
        borrow = x[k] < take ? 1 : 0;
        x[k] = static_cast<std::uint32_t>(std::uint64_t{x[k]} + (std::uint64_t{borrow} << 32) - take);
    }
    while (!x.empty() && x.back() == 0) x.pop_back();
}

// Returns floor(x / y), which must be below 2^64, and leaves x mod y in x.
// Requires y > 0.
std::uint64_t divide_into(Limbs& x, const Limbs& y) {
    std::uint64_t quotient = 0;
    for (int bit = std::min(63, bit_length(x) - bit_length(y)); bit >= 0; --bit) {
        if (compare_shifted(x, y, bit) >= 0) {
            subtract_shifted(x, y, bit);
            quotient |= std::uint64_t{1} << bit;
        }
    }
    return quotient;
}

// Returns n / 2^shift rounded half to even; requires shift >= 1.
std::uint64_t shift_right_half_even(std::uint64_t n, int shift) {
    if (shift >= 64) return 0;  // n < 2^63 here, below half of 2^shift
    const std::uint64_t quotient = n >> shift;
    const std::uint64_t remainder = n & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return remainder > half || (remainder == half && (quotient & 1) != 0) ? quotient + 1 : quotient;
}

// ---- The exact reader ----

// The value (-1)^negative * digits * 10^exponent.
struct Decimal {
    bool negative;
    std::string digits;  // decimal digits, leading zeros allowed
    int exponent;
};

// What read_bound must do with a decimal.
struct ExactBound {
    bool overflow;       // end the run with the Overflow report
    std::uint32_t bits;  // otherwise return the float with these bits
};

constexpr std::uint32_t FLOAT_SIGN = 0x8000'0000;

// Returns what reading d gives by the definition: the exact value rounded to
// the nearest double, ties to even (subnormals included, zero below half the
// smallest one), that double rounded the same way to float, and the Overflow
// report where the double is at least FLT_MAX plus half its unit,
// (2^25 - 1) * 2^103, where rounding to float would give infinity.
ExactBound exact_bound(const Decimal& d) {
    const std::uint32_t sign = d.negative ? FLOAT_SIGN : 0;
    // value = numerator / denominator
    Limbs numerator;
    for (const char c : d.digits) {
        fuzz::multiply(numerator, 10);
        if (numerator.empty()) numerator.push_back(0);
        add(numerator, static_cast<std::uint32_t>(c - '0'));
        while (!numerator.empty() && numerator.back() == 0) numerator.pop_back();
    }
    if (numerator.empty()) return {false, sign};
    Limbs denominator{1};
    if (d.exponent >= 0) {
        multiply_by_power_of_ten(numerator, d.exponent);
    } else {
        multiply_by_power_of_ten(denominator, -d.exponent);
    }

    // binary = floor(log2 value): the bit lengths give it or one more.
    int binary = bit_length(numerator) - bit_length(denominator);
    const bool at_least = binary >= 0 ? compare_shifted(numerator, denominator, binary) >= 0
                                      : compare_shifted(denominator, numerator, -binary) <= 0;
    if (!at_least) --binary;
    if (binary >= 128) return {true, 0};

    // The double's unit is 2^unit: 53 significant bits, or the subnormals'.
    const int unit = std::max(binary, -1022) - 52;
    if (unit < 0) {
        shift_left(numerator, -unit);
    } else {
        shift_left(denominator, unit);
    }
    std::uint64_t significand = divide_into(numerator, denominator);  // below 2^53
    shift_left(numerator, 1);                                        // twice the remainder
    const int against_half = compare_shifted(numerator, denominator, 0);
    if (against_half > 0 || (against_half == 0 && (significand & 1) != 0)) ++significand;  // at most 2^53
    if (significand == 0) return {false, sign};

    // The double is significand * 2^unit.
    const int leading = static_cast<int>(std::bit_width(significand)) - 1 + unit;  // floor(log2 double)
    if (leading >= 128) return {true, 0};
    if (leading == 127 && significand >= (std::uint64_t{(1u << 25) - 1} << (103 - unit))) return {true, 0};

    // Round it to float: 24 significant bits, or the subnormals'.
    int float_unit = std::max(leading, -126) - 23;
    std::uint64_t kept = shift_right_half_even(significand, float_unit - unit);
    if (kept == 0) return {false, sign};
    if (kept == std::uint64_t{1} << 24) {  // rounded up into the next binade
        kept >>= 1;
        ++float_unit;
    }
    if (kept < std::uint64_t{1} << 23) return {false, sign | static_cast<std::uint32_t>(kept)};  // subnormal
    const auto biased = static_cast<std::uint32_t>(float_unit + 150);
    return {false, sign | biased << 23 | static_cast<std::uint32_t>(kept - (std::uint64_t{1} << 23))};
}

// ---- Texts near the boundaries ----

// Returns the decimal digits of n - 1; requires n > 0 (leading zeros stay).
std::string decrement(std::string n) {
    std::size_t i = n.size();
    while (n[i - 1] == '0') n[--i] = '9';
    --n[i - 1];
    return n;
}

// Returns the decimal of count significant digits just below or at |x|
// (x truncated), moved by units (from -2 to +2) in its last place, signed
// like x. Requires x nonzero.
Decimal near(const fuzz::ExactDecimal& x, std::size_t count, int units) {
    const fuzz::SignificantDigits s = fuzz::significant_digits(x, count);
    std::string digits = s.truncated;
    for (int k = 0; k < units; ++k) digits = fuzz::increment(digits);
    for (int k = 0; k > units; --k) digits = decrement(digits);
    return {x.negative, digits, s.exponent - static_cast<int>(count) + 1};
}

// The midpoint between the double (or float) significand * 2^exponent and
// the next one up: (2 significand + 1) * 2^(exponent - 1), exactly.
fuzz::ExactDecimal midpoint(bool negative, std::uint64_t significand, int exponent) {
    return fuzz::exact_decimal(negative, 2 * significand + 1, exponent - 1);
}

// The midpoint above the float with biased exponent field and fraction.
fuzz::ExactDecimal float_midpoint(bool negative, int field, std::uint32_t fraction) {
    if (field == 0) return midpoint(negative, fraction, -149);
    return midpoint(negative, (std::uint64_t{1} << 23) | fraction, field - 150);
}

// The midpoint above the double with biased exponent field and fraction.
fuzz::ExactDecimal double_midpoint(bool negative, int field, std::uint64_t fraction) {
    if (field == 0) return midpoint(negative, fraction, -1074);
    return midpoint(negative, (std::uint64_t{1} << 52) | fraction, field - 1075);
}

using Random = std::mt19937_64;

int uniform(Random& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// Returns the inverse of odd a modulo 2^64: each Newton step doubles the
// bits that are right, from the three that a itself gets right.
std::uint64_t inverse_modulo_2_64(std::uint64_t a) {
    std::uint64_t x = a;
    for (int step = 0; step < 5; ++step) x *= 2 - a * x;
    return x;
}

// Returns a text m * 10^k for std::from_chars's quick path (m <= 2^53, k
// from 6 to 15) whose exact value rounds, to 64 bits, exactly onto the
// midpoint between two doubles, one of which is a midpoint between two
// floats: rounded again to 53 bits, ties to even, it can give the other
// double, and that one rounds to the other float. Writing p = m * 5^k with
// L > 64 bits, the double's unit is 2^(L - 53) in p: bits L - 64 to L - 54
// hold 10000000000 with a 0 below them, or 01111111111 with a 1 below, and
// the double's 29 lowest bits 2^28 or 2^28 - 1. Those 41 bits and random
// bits below fix m modulo 2^(L - 24), since 5^k is odd.
Decimal quick_path_near_a_float_midpoint(bool negative, Random& random) {
    for (;;) {
        const int k = uniform(random, 6, 15);
        std::uint64_t five_k = 1;
        for (int i = 0; i < k; ++i) five_k *= 5;
        // p's length: m from 2^(50 - spare) to 2^(53 - spare).
        const int length = static_cast<int>(std::bit_width(five_k)) + 52 - uniform(random, 0, 3);
        const int unit = length - 53;
        if (length <= 64) continue;          // the product is exact in 64 bits
        const int modulus_bits = unit + 29;  // at most 64 for k <= 15
        const std::uint64_t float_bits = uniform(random, 0, 1) == 0 ? std::uint64_t{1} << 28 : (std::uint64_t{1} << 28) - 1;
        const bool above = uniform(random, 0, 1) == 0;  // the 64-bit rounding goes down onto the tie
        const std::uint64_t half_bits = above ? 0b100'0000'0000 : 0b011'1111'1111;
        const std::uint64_t below_mask = (std::uint64_t{1} << (unit - 11)) - 1;
        const std::uint64_t below_half = std::uint64_t{1} << (unit - 12);
        const std::uint64_t modulus_mask = modulus_bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << modulus_bits) - 1;
        // The lowest m of p's length, roughly; the length is checked below.
        const auto lowest = static_cast<std::uint64_t>(std::ldexp(1.0, length - 1) / static_cast<double>(five_k));
        for (int attempt = 0; attempt < 4096; ++attempt) {
            std::uint64_t below = random() & below_mask & ~below_half;
            if (!above) below |= below_half;
            if (below == 0) below = 1;  // an exact tie would round alike both ways
            const std::uint64_t target = (float_bits << unit | half_bits << (unit - 11) | below) & modulus_mask;
            std::uint64_t m = target * inverse_modulo_2_64(five_k) & modulus_mask;
            if (modulus_bits < 64 && m < lowest) m += (lowest - m + modulus_mask) & ~modulus_mask;
            if (m == 0 || m > (std::uint64_t{1} << 53)) continue;
            Limbs p{static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(m >> 32)};  // m >= 2^47
            multiply_by_power_of_ten(p, k);
            if (bit_length(p) - k != length) continue;
            return {negative, std::to_string(m), k};
        }
    }
}

// Returns d as an argument text in one of the forms read_bound accepts: an
// integer mantissa with an exponent, d.ddd with an exponent, the point
// anywhere among the digits, or plain digits with no exponent.
std::string text_of(const Decimal& d, Random& random) {
    std::string digits = d.digits.substr(std::min(d.digits.find_first_not_of('0'), d.digits.size() - 1));
    const int n = static_cast<int>(digits.size());
    std::string text = d.negative ? "-" : uniform(random, 0, 3) == 0 ? "+" : "";
    const char* e = uniform(random, 0, 1) == 0 ? "e" : "E";
    auto exponent_text = [&](int exponent) {
        return e + std::string(exponent >= 0 && uniform(random, 0, 2) == 0 ? "+" : "") + std::to_string(exponent);
    };
    switch (uniform(random, 0, 3)) {
        case 0: return text + digits + exponent_text(d.exponent);
        case 1:
            return text + digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + exponent_text(d.exponent + n - 1);
        case 2: {
            const int point = uniform(random, 0, n);
            const std::string zeros(static_cast<std::size_t>(uniform(random, 0, 2)), '0');
            return text + zeros + digits.substr(0, static_cast<std::size_t>(point)) + "." +
                   digits.substr(static_cast<std::size_t>(point)) + exponent_text(d.exponent + n - point);
        }
        default:
            if (d.exponent >= 0 && d.exponent + n <= 45) return text + digits + std::string(static_cast<std::size_t>(d.exponent), '0');
            if (d.exponent < 0 && n + d.exponent > 0) {
                const auto point = static_cast<std::size_t>(n + d.exponent);
                return text + digits.substr(0, point) + "." + digits.substr(point);
            }
            if (d.exponent < 0 && n + d.exponent > -45) {
                return text + "0." + std::string(static_cast<std::size_t>(-d.exponent - n), '0') + digits;
            }
            return text + digits + exponent_text(d.exponent);
    }
}

// Returns the number of texts to generate: NUBO_READ_EXACT_CASES from the
// environment, or the build's default.
std::int64_t case_count() {
    const char* given = std::getenv("NUBO_READ_EXACT_CASES");
    if (given != nullptr && *given != '\0') return std::atoll(given);
    return NUBO_READ_EXACT_CASES;
}

// What a run of checks found.
struct Tally {
    std::int64_t compared = 0;
    std::int64_t overflowing = 0;
    std::int64_t differing = 0;
};

// Reads text, whose value is d, and compares the float's bits with the
// exact reader's; reports the first ten differences. A text the reader says
// overflows is only counted: it would end the process (the death test
// below reads some).
void check(const Decimal& d, const std::string& text, Tally& tally) {
    const ExactBound expected = exact_bound(d);
    if (expected.overflow) {
        ++tally.overflowing;
        return;
    }
    ++tally.compared;
    const float got = read_bound(text);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &got, sizeof bits);
    if (bits == expected.bits) return;
    if (++tally.differing <= 10) {
        ADD_FAILURE() << "read_bound(\"" << text << "\") has bits " << std::hex << bits << ", the exact reading "
                      << expected.bits << " (" << d.digits << "e" << std::dec << d.exponent << ")";
    }
}

void expect_no_difference(const Tally& tally) {
    EXPECT_EQ(tally.differing, 0) << "of " << tally.compared << " texts";
    std::printf("%lld texts compared, %lld left as overflowing\n", static_cast<long long>(tally.compared),
                static_cast<long long>(tally.overflowing));
}

class ReadBoundExact : public ::testing::Test {
protected:
    // The program reads its bounds in the draw's environment.
    void SetUp() override { setup_float_environment(); }
};

// Texts the cross trial found i686 reading as another float: 16 digits
// m * 10^k with m <= 2^53 and k <= 22, std::from_chars's quick path.
TEST_F(ReadBoundExact, QuickPathProducts) {
    const Decimal cases[] = {
        {false, "2364923058712889", 6},   // 2.364923058712889e21
        {false, "4256610738060646", 22},  // 4.256610738060646e37
        {false, "4256610738060646", 22},  // 42566107380606.46e24
        {false, "4260465410005820", 22},  // 4260465410005820e22
    };
    const char* texts[] = {"2.364923058712889e21", "4.256610738060646e37", "42566107380606.46e24",
                           "4260465410005820e22"};
    Tally tally;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(texts[i]);
        check(cases[i], texts[i], tally);
        check({true, cases[i].digits, cases[i].exponent}, std::string("-") + texts[i], tally);
    }
    EXPECT_EQ(tally.compared, 8);
    expect_no_difference(tally);
}

// Hard texts by the thousand: near the midpoints between floats (in the
// range of the quick path, and anywhere), near the midpoints between doubles,
// and random texts.
TEST_F(ReadBoundExact, GeneratedTexts) {
    const std::int64_t count = case_count();
    ASSERT_GT(count, 0);
    Random random(20270102);
    Tally tally;
    for (std::int64_t i = 0; i < count; ++i) {
        const bool negative = uniform(random, 0, 1) == 1;
        const int units = uniform(random, -1, 2);  // 0 and 1 straddle the midpoint
        Decimal d;
        switch (i % 5) {
            case 0: d = quick_path_near_a_float_midpoint(negative, random); break;
            case 1: {
                // A float midpoint from 2^54 to 2^127 in 16 or 15 digits: the
                // quick path takes those whose integer is at most 2^53 and
                // whose exponent is from 1 to 22.
                const fuzz::ExactDecimal m =
                    float_midpoint(negative, uniform(random, 127 + 54, 254), static_cast<std::uint32_t>(random() >> 41));
                d = near(m, static_cast<std::size_t>(uniform(random, 15, 16)), units);
                break;
            }
            case 2: {
                // A float midpoint anywhere, subnormal ones included.
                const fuzz::ExactDecimal m =
                    float_midpoint(negative, uniform(random, 0, 254), static_cast<std::uint32_t>(random() >> 41));
                d = near(m, static_cast<std::size_t>(uniform(random, 15, 20)), units);
                break;
            }
            case 3: {
                // A double midpoint, half of them where floats are, half
                // anywhere below 2^128.
                const int field = uniform(random, 0, 1) == 0 ? uniform(random, 1023 - 151, 1023 + 127)
                                                             : uniform(random, 0, 1023 + 127);
                const fuzz::ExactDecimal m = double_midpoint(negative, field, random() >> 12);
                d = near(m, static_cast<std::size_t>(uniform(random, 15, 20)), units);
                break;
            }
            default: {
                // Random digits, random exponents, most in the float range.
                std::string digits(static_cast<std::size_t>(uniform(random, 1, 20)), '0');
                for (char& c : digits) c = static_cast<char>('0' + uniform(random, 0, 9));
                const int exponent = uniform(random, 0, 9) != 0 ? uniform(random, -65, 38) : uniform(random, -345, 330);
                d = {negative, digits, exponent - static_cast<int>(digits.size()) + 1};
                break;
            }
        }
        check(d, text_of(d, random), tally);
    }
    EXPECT_GT(tally.compared, count * 9 / 10);
    expect_no_difference(tally);
}

// The limits of both types, every text near them: the midpoints between
// zero and the smallest subnormal, between the first subnormals, between
// the largest subnormal and the smallest normal, the smallest normal itself,
// and for floats the largest one and the overflow threshold above it; and
// double midpoints in texts of up to 250 digits.
TEST_F(ReadBoundExact, SubnormalAndOverflowLimits) {
    const fuzz::ExactDecimal anchors[] = {
        float_midpoint(false, 0, 0),                         // 2^-150
        float_midpoint(false, 0, 1),                         // 3 * 2^-150
        float_midpoint(false, 0, (1u << 23) - 1),            // (2^24 - 1) * 2^-150
        fuzz::exact_decimal(false, 1, -126),                 // the smallest normal float
        float_midpoint(false, 1, 0),                         // above it
        float_midpoint(false, 254, (1u << 23) - 2),          // below FLT_MAX
        fuzz::exact_decimal(false, (1u << 24) - 1, 104),     // FLT_MAX
        float_midpoint(false, 254, (1u << 23) - 1),          // the threshold (2^25 - 1) * 2^103
        double_midpoint(false, 0, 0),                        // 2^-1075
        double_midpoint(false, 0, 1),                        // 3 * 2^-1075
        double_midpoint(false, 0, (std::uint64_t{1} << 52) - 1),
        fuzz::exact_decimal(false, 1, -1022),                // the smallest normal double
        // Double midpoints of many digits where floats are: 158 digits above
        // 2^-150, 53 above 1, 39 below FLT_MAX.
        double_midpoint(false, 1023 - 150, 0),
        double_midpoint(false, 1023, 0),
        double_midpoint(false, 1023 + 127, (std::uint64_t{1} << 52) - 2),
    };
    Random random(1075);
    Tally tally;
    for (const fuzz::ExactDecimal& anchor : anchors) {
        // 200 digits and more: the digits read_bound keeps and those it only
        // tells apart from zeros.
        for (const std::size_t count : {15u, 16u, 17u, 18u, 19u, 20u, 25u, 40u, 199u, 200u, 201u, 250u}) {
            for (int units = -2; units <= 2; ++units) {
                for (const bool negative : {false, true}) {
                    fuzz::ExactDecimal signed_anchor = anchor;
                    signed_anchor.negative = negative;
                    const Decimal d = near(signed_anchor, count, units);
                    check(d, text_of(d, random), tally);
                }
            }
        }
    }
    expect_no_difference(tally);
    EXPECT_GT(tally.overflowing, 0);
}

using ReadBoundExactDeathTest = ReadBoundExact;

// Around the threshold, the texts the exact reader says overflow do end the
// run, the others were read above.
TEST_F(ReadBoundExactDeathTest, OverflowThreshold) {
    const fuzz::ExactDecimal threshold = float_midpoint(false, 254, (1u << 23) - 1);
    // The threshold is the double (2^53 - 2^28) * 2^75, and half its unit
    // below it, 2^74, lies the tie with the odd double below, which goes to
    // the threshold itself.
    const fuzz::ExactDecimal tie = midpoint(false, (std::uint64_t{1} << 53) - (std::uint64_t{1} << 28) - 1, 75);
    int ended = 0;
    for (const fuzz::ExactDecimal& anchor : {threshold, tie}) {
        for (const std::size_t count : {25u, 40u}) {
            for (int units = -1; units <= 1; ++units) {
                const Decimal d = near(anchor, count, units);
                const std::string text = d.digits + "e" + std::to_string(d.exponent);
                SCOPED_TRACE(text);
                if (!exact_bound(d).overflow) continue;
                EXPECT_EXIT(read_bound(text), ::testing::ExitedWithCode(3), float_report_pattern("Overflow"));
                ++ended;
            }
        }
    }
    // The threshold's six texts all lie within 2^74 of it; of the tie's six,
    // the one at it and the two above it.
    EXPECT_EQ(ended, 9);
}

}  // namespace
}  // namespace nubo
