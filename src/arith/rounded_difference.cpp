#include "arith/rounded_difference.hpp"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/software_extended.hpp"

namespace nubo {
namespace {

// The fields of a double.
constexpr int FRACTION_BITS = 52;
constexpr std::uint64_t SIGN_BIT = std::uint64_t{1} << 63;
constexpr std::uint64_t IMPLICIT_BIT = std::uint64_t{1} << FRACTION_BITS;
constexpr std::uint64_t FRACTION_MASK = IMPLICIT_BIT - 1;
constexpr int EXPONENT_MASK = 0x7FF;
// A significand with exponent field f counts units of 2^(f - UNIT_BIAS);
// subnormals, field 0, count those of field 1.
constexpr int UNIT_BIAS = 1075;
constexpr int SUBNORMAL_UNIT = 1 - UNIT_BIAS;

// Zero bits kept below both significands while the smaller is aligned with
// the larger, a sticky bit below them standing for whatever was shifted
// out. A bit can be shifted out only when the exponents lie more than 10
// apart, and then the sum's leading bit is at most one below the larger
// operand's, so at least 9 bits are dropped in rounding: the sticky bit
// decides which side of a midpoint the sum lies on, never whether it is on it.
constexpr int GUARD_BITS = 10;

// A finite double's magnitude, significand * 2^unit.
struct Magnitude {
    std::uint64_t significand;
    int unit;
};

Magnitude magnitude_of(std::uint64_t bits) {
    const auto field = static_cast<int>(bits >> FRACTION_BITS) & EXPONENT_MASK;
    const std::uint64_t fraction = bits & FRACTION_MASK;
    if (field == 0) return {fraction, SUBNORMAL_UNIT};
    return {fraction | IMPLICIT_BIT, field - UNIT_BIAS};
}

// Returns x / 2^shift rounded down, with bit 0 set when a one was shifted
// out; requires shift >= 0.
std::uint64_t shift_right_sticky(std::uint64_t x, int shift) {
    assert(shift >= 0);
    if (shift == 0) return x;
    if (shift >= 64) return x != 0 ? 1 : 0;
    const bool lost = (x & ((std::uint64_t{1} << shift) - 1)) != 0;
    return (x >> shift) | (lost ? 1 : 0);
}

}  // namespace

double rounded_difference(double a, double b) {
    assert(std::isfinite(a) && std::isfinite(b));
    // With the same sign and exponent, the difference is a multiple of their
    // common unit and below their leading bit: a double, which every unit's
    // subtraction gives exactly. Neighbouring draws mostly share a binade.
    if (((std::bit_cast<std::uint64_t>(a) ^ std::bit_cast<std::uint64_t>(b)) >> FRACTION_BITS) == 0) return a - b;
    // a - b as a + (-b), the larger magnitude first: below the sign bit, the
    // bits of finite doubles are in the order of their magnitudes.
    std::uint64_t larger = std::bit_cast<std::uint64_t>(a);
    std::uint64_t smaller = std::bit_cast<std::uint64_t>(b) ^ SIGN_BIT;
    if ((larger & ~SIGN_BIT) < (smaller & ~SIGN_BIT)) std::swap(larger, smaller);
    const Magnitude big = magnitude_of(larger);
    const Magnitude small = magnitude_of(smaller);
    if (big.significand == 0) return std::bit_cast<double>(larger & smaller & SIGN_BIT);  // -0 only for -0 - +0
    if (small.significand == 0) return std::bit_cast<double>(larger);
    const std::uint64_t big_wide = big.significand << GUARD_BITS;  // below 2^63
    const std::uint64_t small_wide = shift_right_sticky(small.significand << GUARD_BITS, big.unit - small.unit);
    const bool same_sign = ((larger ^ smaller) & SIGN_BIT) == 0;
    const std::uint64_t sum = same_sign ? big_wide + small_wide : big_wide - small_wide;
    if (sum == 0) return 0.0;  // x - x is +0, rounding to nearest
    // sum * 2^(big.unit - GUARD_BITS) is the difference, exact but for the
    // sticky bit; the software extended type holds it exactly and rounds it
    // once to double, subnormals and overflow included.
    const int zeros = std::countl_zero(sum);
    SoftwareExtended exact;
    exact.significand = sum << zeros;
    exact.exponent = big.unit - GUARD_BITS - zeros;
    exact.negative = (larger & SIGN_BIT) != 0;
    return ExtendedOps<SoftwareExtended>::to_double(exact);
}

}  // namespace nubo
