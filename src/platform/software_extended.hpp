// The x87 80-bit format in integer arithmetic: a 64-bit significand, the
// x87 exponent range with its subnormals, and every operation rounded once
// to nearest, ties to even, exactly where the x87 unit rounds. Each
// operation works on the exact result in 128 bits (the operands' 64-bit
// significands leave room for it, or for all of it that can matter to the
// rounding), then rounds that; so the draw costs a few nanoseconds more than
// on the hardware, and needs nothing beyond the standard library.
//
// The 128-bit intermediates come in either form of platform/wide_words.hpp:
// SoftwareExtended, what the program uses, takes the compiler's integer
// where it has one; the tests run both forms.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "platform/extended_ops.hpp"
#include "platform/wide_words.hpp"

namespace nubo {

enum class ExtendedKind : std::uint8_t { finite, infinite, not_a_number };

// The x87 format's numbers, as powers of two of a value's leading bit.
inline constexpr int EXTENDED_DIGITS = 64;                 // significand bits, the leading one included
inline constexpr std::int32_t X87_MAX_EXPONENT = 16383;    // the largest finite value is below 2^16384
inline constexpr std::int32_t X87_MIN_EXPONENT = -16382;   // the smallest normal value is 2^-16382
// Below 2^-16382 the last significand bit stays at 2^-16445: the
// subnormals have fewer than 64 bits, down to 2^-16445 itself.
inline constexpr std::int32_t X87_LAST_BIT_EXPONENT = X87_MIN_EXPONENT - (EXTENDED_DIGITS - 1);

inline constexpr std::uint64_t TOP_BIT = std::uint64_t{1} << 63;

// A value of the x87 format. A finite non-zero value is significand *
// 2^exponent with bit 63 of significand set, subnormals included (their
// trailing bits are zero), so that comparing two magnitudes is comparing
// exponents first; zero has significand 0, and so have the infinities and
// NaN, so that a set bit 63 alone says a value is finite and not zero. W is
// the 128-bit form.
template <typename W>
struct IntegerExtended {
    std::uint64_t significand = 0;
    std::int32_t exponent = 0;
    bool negative = false;
    ExtendedKind kind = ExtendedKind::finite;

    constexpr IntegerExtended() = default;

    // Exactly value: every float is an x87 value.
    NUBO_EXTENDED_INLINE constexpr IntegerExtended(float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        negative = (bits >> 31) != 0;
        const auto field = static_cast<std::int32_t>((bits >> 23) & 0xFFu);
        const std::uint32_t fraction = bits & 0x7FFFFFu;
        // A normal float (field 1 to 254) needs no count of zeros.
        if (static_cast<std::uint32_t>(field - 1) < 0xFEu) {
            significand = static_cast<std::uint64_t>(fraction | 0x800000u) << 40;
            exponent = field - 190;
            return;
        }
        if (field == 0xFF) {
            kind = fraction == 0 ? ExtendedKind::infinite : ExtendedKind::not_a_number;
            return;
        }
        if (field == 0 && fraction == 0) return;
        // A normal float is (2^23 + fraction) * 2^(field - 150), a subnormal
        // one fraction * 2^-149.
        const std::uint64_t whole = field == 0 ? fraction : fraction | 0x800000u;
        const int zeros = std::countl_zero(whole);
        significand = whole << zeros;
        exponent = (field == 0 ? -149 : field - 150) - zeros;
    }

    // Exactly value, any integer of up to 64 bits.
    template <std::integral I>
    NUBO_EXTENDED_INLINE constexpr IntegerExtended(I value) {
        if (value == 0) return;
        std::uint64_t magnitude = static_cast<std::uint64_t>(value);
        if constexpr (std::is_signed_v<I>) {
            negative = value < 0;
            if (negative) magnitude = 0 - magnitude;
        }
        const int zeros = std::countl_zero(magnitude);
        significand = magnitude << zeros;
        exponent = -zeros;
    }
};

template <typename W>
constexpr IntegerExtended<W> special_extended(ExtendedKind kind, bool negative) {
    IntegerExtended<W> x;
    x.kind = kind;
    x.negative = negative;
    return x;
}

template <typename W>
NUBO_EXTENDED_INLINE constexpr IntegerExtended<W> signed_zero(bool negative) {
    IntegerExtended<W> x;
    x.negative = negative;
    return x;
}

template <typename W>
NUBO_EXTENDED_INLINE constexpr bool both_finite(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    return (static_cast<unsigned>(a.kind) | static_cast<unsigned>(b.kind)) == static_cast<unsigned>(ExtendedKind::finite);
}

// Whether both are finite and neither is zero: the case every operation of
// the draw meets nearly always, and the one each takes first. Only such
// values have bit 63 of the significand set.
template <typename W>
NUBO_EXTENDED_INLINE constexpr bool both_ordinary(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    return ((a.significand & b.significand) >> 63) != 0;
}

// Whether a result kept * 2^last, bit 63 of kept set, is a normal x87
// value however it rounds: last from X87_LAST_BIT_EXPONENT, and a carry
// out of the rounding still below 2^16384. One comparison.
NUBO_EXTENDED_INLINE constexpr bool stays_normal(std::int32_t last) {
    return static_cast<std::uint32_t>(last - X87_LAST_BIT_EXPONENT) <=
           static_cast<std::uint32_t>(X87_MAX_EXPONENT - EXTENDED_DIGITS - X87_LAST_BIT_EXPONENT);
}

// Returns kept * 2^last, negated when negative, rounded to nearest, ties to
// even, by rest, the bits below kept's last (half of its last place being
// 2^63); requires bit 63 of kept set and last >= X87_LAST_BIT_EXPONENT. The
// caller sees to a carry out of the largest exponent. Every rounding of a
// normal result goes through here.
template <typename W>
NUBO_EXTENDED_INLINE constexpr IntegerExtended<W> rounded_normal(std::uint64_t kept, std::uint64_t rest,
                                                                  std::int32_t last, bool negative) {
    // Up when rest is above half, or at half with kept odd: exactly when
    // rest + 2^63 - 1 + (kept & 1) carries out of 64 bits. One addition,
    // without branches: the rounding goes either way about as often.
    const std::uint64_t bias = (TOP_BIT - 1) + (kept & 1);
    kept += static_cast<std::uint64_t>(rest + bias < rest);
    IntegerExtended<W> x;
    x.negative = negative;
    x.significand = kept;
    x.exponent = last;
    // A carry out of 64 bits leaves 0: the value is 2^64 = 2^63 * 2. Only
    // 64 ones round up to it, once in 2^64 draws: a branch costs less than
    // folding it in.
    if (kept == 0) [[unlikely]] {
        x.significand = TOP_BIT;
        x.exponent = last + 1;
    }
    return x;
}

template <typename W>
constexpr IntegerExtended<W> rounded_subnormal(W m, std::int32_t exponent, bool negative);

// Returns m * 2^exponent, negated when negative, rounded to the x87 format:
// to nearest, ties to even, subnormal below 2^-16382, infinite from 2^16384.
// m may stand for a longer exact value whose lost bits are ORed into its
// bit 0 (sticky), provided m's leading bit is bit 65 or higher, so that the
// sticky bit lies two places below the last bit kept.
template <typename W>
NUBO_EXTENDED_INLINE constexpr IntegerExtended<W> rounded(W m, std::int32_t exponent, bool negative) {
    if (is_zero(m)) return signed_zero<W>(negative);
    // With the leading bit moved to bit 127 the high word is what is kept
    // and the low word what is dropped, half of the last place being 2^63.
    const int zeros = leading_zeros(m);
    const std::int32_t last = exponent + 64 - zeros;
    if (last < X87_LAST_BIT_EXPONENT) [[unlikely]] return rounded_subnormal(m, exponent, negative);
    const W normal = shifted_left(m, zeros);
    const IntegerExtended<W> x = rounded_normal<W>(high_word(normal), low_word(normal), last, negative);
    if (x.exponent + (EXTENDED_DIGITS - 1) > X87_MAX_EXPONENT) [[unlikely]] return special_extended<W>(ExtendedKind::infinite, negative);
    return x;
}

// rounded() for a result below 2^-16382, whose last bit stays at 2^-16445.
template <typename W>
constexpr IntegerExtended<W> rounded_subnormal(W m, std::int32_t exponent, bool negative) {
    const std::int32_t shift = X87_LAST_BIT_EXPONENT - exponent;  // bits dropped, more than 64 - leading zeros
    if (shift > 128) return signed_zero<W>(negative);  // below half the smallest subnormal
    std::uint64_t kept = 0;
    W rest = m;
    if (shift <= 0) {
        kept = low_word(m) << -shift;  // m has at most 64 bits: exact
        rest = wide_from<W>(0, 0);
    } else if (shift < 128) {
        kept = low_word(shifted_right(m, static_cast<int>(shift)));
        rest = wide_difference(m, shifted_left(wide_from<W>(0, kept), static_cast<int>(shift)));
    }
    if (shift > 0) {
        const W half = shifted_left(wide_from<W>(0, 1), static_cast<int>(shift - 1));
        if (wide_less(half, rest) || (wide_equal(rest, half) && (kept & 1) != 0)) ++kept;  // below 2^64 still
    }
    if (kept == 0) return signed_zero<W>(negative);
    // The kept bits lie below bit 63 (or reach it by a carry); they move up
    // exactly.
    const int zeros = std::countl_zero(kept);
    IntegerExtended<W> x;
    x.negative = negative;
    x.significand = kept << zeros;
    x.exponent = X87_LAST_BIT_EXPONENT - zeros;
    return x;
}

template <typename W>
constexpr bool is_nan(const IntegerExtended<W>& x) {
    return x.kind == ExtendedKind::not_a_number;
}

template <typename W>
constexpr bool is_infinite(const IntegerExtended<W>& x) {
    return x.kind == ExtendedKind::infinite;
}

template <typename W>
constexpr bool is_zero(const IntegerExtended<W>& x) {
    return x.kind == ExtendedKind::finite && x.significand == 0;
}

template <typename W>
NUBO_EXTENDED_INLINE constexpr IntegerExtended<W> operator-(IntegerExtended<W> x) {
    x.negative = !x.negative;
    return x;
}

// a + b for an infinite or NaN operand.
template <typename W>
constexpr IntegerExtended<W> special_sum(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    if (is_nan(a) || is_nan(b) || (is_infinite(a) && is_infinite(b) && a.negative != b.negative))
        return special_extended<W>(ExtendedKind::not_a_number, false);
    return is_infinite(a) ? a : b;
}

// a + b for a zero, infinite or NaN operand.
template <typename W>
constexpr IntegerExtended<W> sum_otherwise(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    if (!both_finite(a, b)) return special_sum(a, b);
    // Rounding to nearest: -0 + -0 is -0, every other exact zero is +0.
    if (a.significand == 0) return b.significand == 0 ? signed_zero<W>(a.negative && b.negative) : b;
    return a;
}

// a + b for big at least as large in magnitude as small, both finite and
// not zero, their exponents more than 63 apart: the smaller one's bits fall
// below the 128 kept, and count only as sticky; the result then has its
// leading bit at 125 or above.
template <typename W>
constexpr IntegerExtended<W> sum_far_apart(const IntegerExtended<W>& big, const IntegerExtended<W>& small) {
    const std::int64_t gap = std::int64_t{big.exponent} - small.exponent;
    const W big_bits = wide_from<W>(big.significand >> 1, big.significand << 63);
    W small_bits = wide_from<W>(0, 1);
    if (gap < 127) {
        small_bits = shifted_right(wide_from<W>(small.significand >> 1, small.significand << 63), static_cast<int>(gap));
        if ((small.significand << (127 - gap)) != 0) small_bits = wide_or(small_bits, wide_from<W>(0, 1));
    }
    const W m = big.negative == small.negative ? wide_sum(big_bits, small_bits) : wide_difference(big_bits, small_bits);
    return rounded(m, big.exponent - 63, big.negative);
}

// Returns a + b, rounded once.
template <typename W>
NUBO_EXTENDED_INLINE constexpr IntegerExtended<W> operator+(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    if (!both_ordinary(a, b)) [[unlikely]] return sum_otherwise(a, b);
    const std::int32_t apart = a.exponent - b.exponent;
    const std::int32_t gap = apart >= 0 ? apart : -apart;
    if (gap > 63) [[unlikely]] return apart > 0 ? sum_far_apart(a, b) : sum_far_apart(b, a);
    // Each significand at bits 63..126 of 128, and moved right by the gap,
    // exactly (two word shifts, gap being 0 to 63); a carry goes to bit 127.
    // Which operand is the larger in magnitude changes from draw to draw:
    // the sum is taken both ways, the larger operand's way kept by a mask,
    // so that nothing branches on the order or waits for it. The words are
    // taken apart whatever the form: a compiler may keep a 128-bit integer
    // chosen between two results in memory.
    const bool a_larger = (apart > 0) | ((apart == 0) & (a.significand >= b.significand));
    const std::uint64_t keep_b = std::uint64_t{0} - static_cast<std::uint64_t>(!a_larger);
    const std::uint64_t a_high = a.significand >> 1, a_low = a.significand << 63;
    const std::uint64_t b_high = b.significand >> 1, b_low = b.significand << 63;
    const std::uint64_t a_moved_high = a_high >> gap, a_moved_low = a.significand << (63 - gap);
    const std::uint64_t b_moved_high = b_high >> gap, b_moved_low = b.significand << (63 - gap);
    std::uint64_t high_a = 0, low_a = 0, high_b = 0, low_b = 0;  // a first, b first
    if (a.negative == b.negative) {
        low_a = a_low + b_moved_low;
        high_a = a_high + b_moved_high + static_cast<std::uint64_t>(low_a < a_low);
        low_b = b_low + a_moved_low;
        high_b = b_high + a_moved_high + static_cast<std::uint64_t>(low_b < b_low);
    } else {
        low_a = a_low - b_moved_low;
        high_a = a_high - b_moved_high - static_cast<std::uint64_t>(a_low < b_moved_low);
        low_b = b_low - a_moved_low;
        high_b = b_high - a_moved_high - static_cast<std::uint64_t>(b_low < a_moved_low);
    }
    const std::uint64_t high = high_a ^ ((high_a ^ high_b) & keep_b);
    const std::uint64_t low = low_a ^ ((low_a ^ low_b) & keep_b);
    const std::int32_t big_exponent = apart >= 0 ? a.exponent : b.exponent;
    const bool negative = a_larger ? a.negative : b.negative;
    // Only a difference of operands at most one place apart can fall
    // below 2^64, exactly: the general path takes it, and an exact zero is
    // +0 whatever the operands' signs.
    if (high == 0) [[unlikely]] return low == 0 ? signed_zero<W>(false) : rounded(wide_from<W>(0, low), big_exponent - 63, negative);
    const int zeros = std::countl_zero(high);
    const std::int32_t last = big_exponent + 1 - zeros;
    if (!stays_normal(last)) [[unlikely]] return rounded(wide_from<W>(high, low), big_exponent - 63, negative);
    // Moved up by zeros, 0 to 63, in two word shifts.
    return rounded_normal<W>((high << zeros) | ((low >> 1) >> (63 - zeros)), low << zeros, last, negative);
}

// Returns a - b, rounded once.
template <typename W>
NUBO_EXTENDED_INLINE constexpr IntegerExtended<W> operator-(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    return a + -b;
}

// a * b for a zero, infinite or NaN operand, or a result out of the normal
// range.
template <typename W>
constexpr IntegerExtended<W> product_otherwise(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    const bool negative = a.negative != b.negative;
    if (a.kind != ExtendedKind::finite || b.kind != ExtendedKind::finite) {
        if (is_nan(a) || is_nan(b) || is_zero(a) || is_zero(b)) return special_extended<W>(ExtendedKind::not_a_number, false);
        return special_extended<W>(ExtendedKind::infinite, negative);
    }
    if (a.significand == 0 || b.significand == 0) return signed_zero<W>(negative);
    return rounded(wide_product<W>(a.significand, b.significand), a.exponent + b.exponent, negative);
}

// Returns a * b, rounded once: the product of two 64-bit significands is
// exact in 128 bits.
template <typename W>
NUBO_EXTENDED_INLINE constexpr IntegerExtended<W> operator*(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    // Two significands from 2^63 give a product from 2^126: its leading bit
    // is 127 or 126, and one shift at most normalises it.
    const W product = wide_product<W>(a.significand, b.significand);
    const std::uint64_t high = high_word(product);
    const std::uint64_t low = low_word(product);
    const int below = static_cast<int>((~high) >> 63);  // 1 when the leading bit is 126
    const std::int32_t last = a.exponent + b.exponent + 64 - below;
    if (!both_ordinary(a, b) || !stays_normal(last)) [[unlikely]] return product_otherwise(a, b);
    return rounded_normal<W>((high << below) | ((low >> 63) & static_cast<std::uint64_t>(below)), low << below, last,
                             a.negative != b.negative);
}

// Returns floor(a * 2^66 / b) with the remainder's sticky bit, for
// significands a and b with bit 63 set: 66 or 67 bits, one per step.
template <typename W>
constexpr W long_quotient(std::uint64_t a, std::uint64_t b) {
    const W one = wide_from<W>(0, 1);
    const W divisor = wide_from<W>(0, b);
    W remainder = wide_from<W>(0, a);
    W quotient = wide_from<W>(0, 0);
    for (int step = 0; step < 67; ++step) {
        quotient = shifted_left(quotient, 1);
        if (!wide_less(remainder, divisor)) {
            remainder = wide_difference(remainder, divisor);
            quotient = wide_or(quotient, one);
        }
        remainder = shifted_left(remainder, 1);
    }
    return is_zero(remainder) ? quotient : wide_or(quotient, one);
}

// a / b for a zero, infinite or NaN operand.
template <typename W>
constexpr IntegerExtended<W> special_quotient(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    const bool negative = a.negative != b.negative;
    if (a.kind != ExtendedKind::finite || b.kind != ExtendedKind::finite) {
        if (is_nan(a) || is_nan(b) || (is_infinite(a) && is_infinite(b)))
            return special_extended<W>(ExtendedKind::not_a_number, false);
        return is_infinite(a) ? special_extended<W>(ExtendedKind::infinite, negative) : signed_zero<W>(negative);
    }
    if (b.significand == 0)
        return a.significand == 0 ? special_extended<W>(ExtendedKind::not_a_number, false)
                                  : special_extended<W>(ExtendedKind::infinite, negative);
    return signed_zero<W>(negative);
}

// Returns a / b, rounded once. The draw divides only by 2^15 and by 100,
// whose significands are a power of two (the quotient is exact) and 25
// times one: a divisor with an odd part below 2^15 costs two
// divisions (multiplications, when the divisor is a constant, as the
// draw's are once inlined), any other a step per quotient bit.
template <typename W>
NUBO_EXTENDED_INLINE constexpr IntegerExtended<W> operator/(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    if (!both_ordinary(a, b)) [[unlikely]] return special_quotient(a, b);
    const bool negative = a.negative != b.negative;
    const int twos = std::countr_zero(b.significand);
    const std::uint64_t odd = b.significand >> twos;
    const std::int32_t exponent = a.exponent - b.exponent - twos;
    if (odd == 1) {
        // Only the exponent changes, unless the quotient leaves the normal
        // range.
        if (!stays_normal(exponent)) [[unlikely]] return rounded(wide_from<W>(0, a.significand), exponent, negative);
        IntegerExtended<W> x;
        x.negative = negative;
        x.significand = a.significand;
        x.exponent = exponent;
        return x;
    }
    if (odd < (std::uint64_t{1} << 15)) {
        // An odd divisor from 3 never leaves a tie: a / odd is whole, or its
        // binary fraction never ends. So the quotient's 64 bits and the one
        // below them round it, by adding that one, and no sticky bit is
        // needed. floor(a * 2^shift / odd), 65 bits, is first * 2^shift plus
        // the rest's share: first has 64 - zeros bits, zeros from 1 (odd >= 3)
        // to 15, and shift = zeros + 1. Adding the half cannot carry out of
        // 64 bits: that needs a quotient within 2^-shift of 2^(65 - shift),
        // and an odd divisor below 2^(shift - 1) keeps it 1 / odd away.
        const std::uint64_t first = a.significand / odd;
        const std::uint64_t rest = a.significand % odd;
        // first has 64 - odd_bits or 65 - odd_bits bits, which one a shift
        // tells: shorter than counting zeros on some processors, and the
        // divisor's bits fold away when it is a constant, as the draw's are.
        const int odd_bits = EXTENDED_DIGITS - std::countl_zero(odd);
        const int zeros = odd_bits - static_cast<int>((first >> (EXTENDED_DIGITS - odd_bits)) != 0);
        const std::int32_t last = exponent - zeros;
        if (!stays_normal(last)) [[unlikely]] {
            const std::uint64_t second = (rest << 48) / odd;  // below 2^48
            const std::uint64_t sticky = (rest << 48) % odd != 0 ? 1 : 0;
            return rounded(wide_from<W>(first >> 16, (first << 48) | second | sticky), exponent - 48, negative);
        }
        // Below 2^31, so a 32-bit division gives it.
        const auto share = static_cast<std::uint32_t>(rest << (zeros + 1)) / static_cast<std::uint32_t>(odd);
        IntegerExtended<W> x;
        x.negative = negative;
        x.significand = (first << zeros) + ((share + 1) >> 1);
        x.exponent = last;
        return x;
    }
    return rounded(long_quotient<W>(a.significand, b.significand), a.exponent - b.exponent - 66, negative);
}

// Returns x with its fraction dropped, whatever any rounding mode says.
template <typename W>
NUBO_EXTENDED_INLINE constexpr IntegerExtended<W> truncated(IntegerExtended<W> x) {
    // An exponent from -63 to -1 leaves a fraction and a whole part: bit 63
    // weighs 2^(63 + exponent) >= 1, so a value that is not zero stays so.
    // The draw's indices all take this path, with one comparison. Masking
    // a zero or a non-finite value's significand changes nothing.
    if (static_cast<std::uint32_t>(-1 - x.exponent) < static_cast<std::uint32_t>(EXTENDED_DIGITS - 1)) {
        x.significand &= ~((std::uint64_t{1} << -x.exponent) - 1);
        return x;
    }
    // Below 1, unless the value is infinite, NaN or already whole.
    if (x.exponent < 0 && x.kind == ExtendedKind::finite) return signed_zero<W>(x.negative);
    return x;
}

template <typename W>
constexpr bool operator==(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    if (is_nan(a) || is_nan(b)) return false;
    if (is_zero(a) || is_zero(b)) return is_zero(a) && is_zero(b);
    return a.kind == b.kind && a.negative == b.negative && a.significand == b.significand && a.exponent == b.exponent;
}

template <typename W>
constexpr bool operator<(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    if (is_nan(a) || is_nan(b)) return false;
    if (is_infinite(a)) return a.negative && !(is_infinite(b) && b.negative);
    if (is_infinite(b)) return !b.negative;
    if (is_zero(a)) return !is_zero(b) && !b.negative;
    if (is_zero(b)) return a.negative;
    if (a.negative != b.negative) return a.negative;
    const bool smaller = a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand);
    const bool larger = a.exponent > b.exponent || (a.exponent == b.exponent && a.significand > b.significand);
    return a.negative ? larger : smaller;
}

template <typename W>
constexpr bool operator>(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    return b < a;
}

template <typename W>
constexpr bool operator<=(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    return a < b || a == b;
}

template <typename W>
constexpr bool operator>=(const IntegerExtended<W>& a, const IntegerExtended<W>& b) {
    return b < a || a == b;
}

// Where double_from() keeps 53 of the 64 bits: its 11 last bits are
// dropped, and the rounding adds at most one to the 53 kept.
inline constexpr int DOUBLE_DROPPED_BITS = EXTENDED_DIGITS - 53;

template <typename W>
constexpr double double_from_otherwise(const IntegerExtended<W>& x);

// Returns x rounded once to double: to nearest, ties to even, subnormal
// below 2^-1022, infinite from 2^1024.
template <typename W>
NUBO_EXTENDED_INLINE constexpr double double_from(const IntegerExtended<W>& x) {
    // A normal double however it rounds: x from 2^-1022 and below 2^1023,
    // finite and not zero; one shift and the rounding.
    const std::int32_t last = x.exponent + DOUBLE_DROPPED_BITS;
    const bool normal = (x.significand >> 63) != 0 && static_cast<std::uint32_t>(x.exponent + 63 + 1022) < 2045u;
    if (!normal) [[unlikely]] return double_from_otherwise(x);
    // Up when the rest is above half, or at half with kept odd: exactly
    // when rest + half - 1 + (kept & 1) reaches the next place.
    constexpr std::uint64_t half = std::uint64_t{1} << (DOUBLE_DROPPED_BITS - 1);
    std::uint64_t kept = x.significand >> DOUBLE_DROPPED_BITS;
    const std::uint64_t rest = x.significand & ((half << 1) - 1);
    kept += (rest + (half - 1) + (kept & 1)) >> DOUBLE_DROPPED_BITS;  // 2^53 at most
    // The bits of a normal double kept * 2^last, kept from 2^52 (a carry to
    // 2^53 moves the exponent by the same sum).
    const std::uint64_t sign = x.negative ? TOP_BIT : 0;
    return std::bit_cast<double>(sign | ((static_cast<std::uint64_t>(last + 1074) << 52) + kept));
}

// double_from() for every x its quick path leaves: not a number,
// infinite, zero, and results that round to a subnormal double, to infinity
// or across 2^1023.
template <typename W>
constexpr double double_from_otherwise(const IntegerExtended<W>& x) {
    const std::uint64_t sign = x.negative ? TOP_BIT : 0;
    constexpr std::uint64_t infinity = std::uint64_t{0x7FF} << 52;
    if (is_nan(x)) return std::bit_cast<double>(infinity | (std::uint64_t{1} << 51));
    if (is_infinite(x)) return std::bit_cast<double>(sign | infinity);
    if (x.significand == 0) return std::bit_cast<double>(sign);
    // Keep 53 bits, or fewer where the last would fall below 2^-1074.
    constexpr std::int32_t last_bit_exponent = -1074;
    std::int32_t shift = EXTENDED_DIGITS - 53;
    if (x.exponent + shift < last_bit_exponent) shift = last_bit_exponent - x.exponent;
    if (shift > 64) return std::bit_cast<double>(sign);
    std::uint64_t kept = shift < 64 ? x.significand >> shift : 0;
    const std::uint64_t rest = shift < 64 ? x.significand - (kept << shift) : x.significand;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    kept += static_cast<std::uint64_t>((rest > half) | ((rest == half) & ((kept & 1) != 0)));  // 2^53 at most
    // kept * 2^e, e = exponent + shift: a normal double (kept from 2^52)
    // has biased exponent e + 1075 and fraction kept - 2^52, bits
    // ((e + 1074) << 52) + kept; a subnormal has e = -1074, and the same sum
    // gives its bits, as it does for a carry to 2^53.
    const std::int64_t last = std::int64_t{x.exponent} + shift;
    if (last + 1074 + static_cast<std::int64_t>(kept >> 52) >= 0x7FF) return std::bit_cast<double>(sign | infinity);
    return std::bit_cast<double>(sign | ((static_cast<std::uint64_t>(last + 1074) << 52) + kept));
}

template <typename W>
struct ExtendedOps<IntegerExtended<W>> {
    NUBO_EXTENDED_INLINE static constexpr IntegerExtended<W> truncate(const IntegerExtended<W>& x) { return truncated(x); }
    NUBO_EXTENDED_INLINE static constexpr bool is_finite(const IntegerExtended<W>& x) { return x.kind == ExtendedKind::finite; }
    NUBO_EXTENDED_INLINE static constexpr double to_double(const IntegerExtended<W>& x) { return double_from(x); }
};

// What the program uses where long double is not the x87 format.
using SoftwareExtended = IntegerExtended<PlatformWide>;

}  // namespace nubo
