// What the tests of the integer extended type compare it with: the x87
// unit's own long double, read and written bit for bit, and random numbers
// of every exponent. Only for a processor that has the x87 format.
#pragma once

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "draw_comparison.hpp"
#include "random64.hpp"
#include "arith/draw_arithmetic.hpp"
#include "platform/hardware_extended.hpp"
#include "platform/software_extended.hpp"

#if NUBO_HAS_X87_LONG_DOUBLE
namespace nubo::testing {

using Hardware = HardwareExtended;

// The forms of the integer type this compiler can build, each one tested.
using IntegerForms = ::testing::Types<IntegerExtended<WordPair>
#if NUBO_HAS_WIDE_INTEGER
                                      ,
                                      IntegerExtended<WideInteger>
#endif
                                      >;

struct FormName {
    template <typename S>
    static std::string GetName(int) {
        return std::is_same_v<S, IntegerExtended<WordPair>> ? "WordPair" : "WideInteger";
    }
};

// The x87 format in memory: 64 significand bits with the leading one
// explicit, then the sign and a 15-bit exponent biased by 16383.
struct X87Bits {
    std::uint64_t significand;
    std::uint16_t sign_exponent;
};

constexpr int X87_BIAS = 16383;

inline X87Bits bits_of(Hardware h) {
    unsigned char bytes[sizeof h];
    std::memcpy(bytes, &h, sizeof h);
    X87Bits bits;
    std::memcpy(&bits.significand, bytes, 8);
    std::memcpy(&bits.sign_exponent, bytes + 8, 2);
    return bits;
}

inline Hardware hardware_of(X87Bits bits) {
    unsigned char bytes[sizeof(Hardware)] = {};
    std::memcpy(bytes, &bits.significand, 8);
    std::memcpy(bytes + 8, &bits.sign_exponent, 2);
    Hardware h;
    std::memcpy(&h, bytes, sizeof h);
    return h;
}

// Returns the integer type's value of the x87 bits h.
template <typename S>
S from_hardware(Hardware h) {
    const X87Bits bits = bits_of(h);
    S x;
    x.negative = (bits.sign_exponent >> 15) != 0;
    const int biased = bits.sign_exponent & 0x7FFF;
    if (biased == 0x7FFF) {
        x.kind = (bits.significand << 1) == 0 ? ExtendedKind::infinite : ExtendedKind::not_a_number;
        return x;
    }
    if (bits.significand == 0) return x;
    const int zeros = std::countl_zero(bits.significand);
    x.significand = bits.significand << zeros;
    x.exponent = (biased == 0 ? 1 : biased) - X87_BIAS - 63 - zeros;
    return x;
}

// Returns the x87 value of x, which must be one (subnormals with their
// trailing bits zero).
template <typename S>
Hardware to_hardware(const S& x) {
    const std::uint16_t sign = x.negative ? 0x8000 : 0;
    if (x.kind == ExtendedKind::not_a_number) return hardware_of({0xC000000000000000u, 0x7FFF});
    if (x.kind == ExtendedKind::infinite) return hardware_of({TOP_BIT, static_cast<std::uint16_t>(sign | 0x7FFF)});
    if (x.significand == 0) return hardware_of({0, sign});
    const std::int32_t lead = x.exponent + 63;
    if (lead >= X87_MIN_EXPONENT)
        return hardware_of({x.significand, static_cast<std::uint16_t>(sign | (lead + X87_BIAS))});
    return hardware_of({x.significand >> (X87_LAST_BIT_EXPONENT - x.exponent), sign});
}

// Whether x and h are the same x87 value: the same bits, any NaN as any.
template <typename S>
bool same_value(const S& x, Hardware h) {
    const S y = from_hardware<S>(h);
    if (x.kind == ExtendedKind::not_a_number || y.kind == ExtendedKind::not_a_number) return x.kind == y.kind;
    return x.kind == y.kind && x.negative == y.negative && x.significand == y.significand && x.exponent == y.exponent;
}

template <typename S>
std::string describe(const S& x) {
    if (x.kind == ExtendedKind::not_a_number) return "NaN";
    std::string text = x.negative ? "-" : "+";
    if (x.kind == ExtendedKind::infinite) return text + "inf";
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, x.significand, 16).ptr;
    return text + "0x" + std::string(digits, end) + "*2^" + std::to_string(x.exponent);
}

inline bool same_double(double a, double b) {
    if (a != a && b != b) return true;  // any NaN as any
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Returns a float of any exponent, the exponent field uniform over all of
// them (subnormals and zero at field 0), now and then infinite or NaN.
inline float random_float(Random64& random) {
    const std::uint64_t bits = random.next();
    const auto sign = static_cast<std::uint32_t>(bits >> 63) << 31;
    std::uint32_t field = random.below(255);
    if (random.below(2000) == 0) field = 255;  // infinite or NaN
    std::uint32_t fraction = static_cast<std::uint32_t>(bits) & 0x7FFFFFu;
    // Now and then a fraction of few bits, where differences are exact.
    if (random.below(4) == 0) fraction &= 0x7F0000u;
    return std::bit_cast<float>(sign | field << 23 | fraction);
}

// Returns a valid x87 value of any exponent: zeros, subnormals, normals of
// the whole range, infinities and NaNs.
inline Hardware random_hardware(Random64& random) {
    const std::uint64_t bits = random.next();
    std::uint64_t significand = random.next();
    const auto sign = static_cast<std::uint16_t>((bits & 1) << 15);
    std::uint32_t biased = random.below(0x8000);
    // Most draws' magnitudes lie within a few hundred binades of 1.
    if ((bits & 6) != 0) biased = X87_BIAS - 300 + random.below(600);
    if ((bits & 0x38) == 0) significand &= ~std::uint64_t{0} << random.below(64);  // few bits
    if (biased == 0) {
        significand &= ~TOP_BIT;  // a subnormal, or zero
    } else if (biased == 0x7FFF) {
        significand = (bits & 0x40) != 0 ? TOP_BIT : significand | 0xC000000000000000u;
    } else {
        significand |= TOP_BIT;
    }
    return hardware_of({significand, static_cast<std::uint16_t>(sign | biased)});
}

}  // namespace nubo::testing
#endif
