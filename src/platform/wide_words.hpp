// Unsigned 128-bit arithmetic in two forms with the same operations: the
// compiler's unsigned __int128 (WideInteger) where it has one, and a pair of
// 64-bit words everywhere. Code written over either form, as the software
// extended type is, gives the same results with both; the tests run both
// where the compiler has the first.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/wide_integer.hpp"

namespace nubo {

// Bits 127..64 in high, 63..0 in low.
struct WordPair {
    std::uint64_t high;
    std::uint64_t low;
};

// Returns high * 2^64 + low in form W.
template <typename W>
constexpr W wide_from(std::uint64_t high, std::uint64_t low);

// Returns a * b, exactly, in form W.
template <typename W>
constexpr W wide_product(std::uint64_t a, std::uint64_t b);

template <>
constexpr WordPair wide_from<WordPair>(std::uint64_t high, std::uint64_t low) {
    return {high, low};
}
constexpr std::uint64_t high_word(WordPair x) { return x.high; }
constexpr std::uint64_t low_word(WordPair x) { return x.low; }

// From four 32 x 32-bit products.
template <>
constexpr WordPair wide_product<WordPair>(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t half = 0xFFFFFFFFu;
    const std::uint64_t a_low = a & half, a_high = a >> 32;
    const std::uint64_t b_low = b & half, b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_high = a_high * b_high;
    // The middle column: at most 3 * (2^32 - 1), no overflow.
    const std::uint64_t middle = (low_low >> 32) + (high_low & half) + (low_high & half);
    return {high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32), (middle << 32) | (low_low & half)};
}

// Returns x * 2^n mod 2^128; requires 0 <= n < 128.
constexpr WordPair shifted_left(WordPair x, int n) {
    if (n >= 64) return {x.low << (n - 64), 0};
    // x.low >> (64 - n) in two steps, which n = 0 leaves defined.
    return {(x.high << n) | ((x.low >> 1) >> (63 - n)), x.low << n};
}

// Returns floor(x / 2^n); requires 0 <= n < 128.
constexpr WordPair shifted_right(WordPair x, int n) {
    if (n >= 64) return {0, x.high >> (n - 64)};
    return {x.high >> n, (x.low >> n) | ((x.high << 1) << (63 - n))};
}

constexpr WordPair wide_sum(WordPair a, WordPair b) {
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1u : 0u), low};
}

// Returns a - b; requires b <= a.
constexpr WordPair wide_difference(WordPair a, WordPair b) {
    return {a.high - b.high - (a.low < b.low ? 1u : 0u), a.low - b.low};
}

constexpr WordPair wide_or(WordPair a, WordPair b) { return {a.high | b.high, a.low | b.low}; }
constexpr bool wide_less(WordPair a, WordPair b) { return a.high < b.high || (a.high == b.high && a.low < b.low); }
constexpr bool wide_equal(WordPair a, WordPair b) { return a.high == b.high && a.low == b.low; }
constexpr bool is_zero(WordPair x) { return (x.high | x.low) == 0; }

// Returns the number of zero bits above the highest one; requires x != 0.
constexpr int leading_zeros(WordPair x) {
    return x.high != 0 ? std::countl_zero(x.high) : 64 + std::countl_zero(x.low);
}

#if NUBO_HAS_WIDE_INTEGER
// The same operations on the compiler's 128-bit integer, which the
// processor does in a few instructions (one multiplication for the product).
template <>
constexpr WideInteger wide_from<WideInteger>(std::uint64_t high, std::uint64_t low) {
    return (WideInteger{high} << 64) | low;
}
template <>
constexpr WideInteger wide_product<WideInteger>(std::uint64_t a, std::uint64_t b) {
    return WideInteger{a} * b;
}
constexpr std::uint64_t high_word(WideInteger x) { return static_cast<std::uint64_t>(x >> 64); }
constexpr std::uint64_t low_word(WideInteger x) { return static_cast<std::uint64_t>(x); }
constexpr WideInteger shifted_left(WideInteger x, int n) { return x << n; }
constexpr WideInteger shifted_right(WideInteger x, int n) { return x >> n; }
constexpr WideInteger wide_sum(WideInteger a, WideInteger b) { return a + b; }
constexpr WideInteger wide_difference(WideInteger a, WideInteger b) { return a - b; }
constexpr WideInteger wide_or(WideInteger a, WideInteger b) { return a | b; }
constexpr bool wide_less(WideInteger a, WideInteger b) { return a < b; }
constexpr bool wide_equal(WideInteger a, WideInteger b) { return a == b; }
constexpr bool is_zero(WideInteger x) { return x == 0; }
constexpr int leading_zeros(WideInteger x) {
    const auto high = high_word(x);
    return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low_word(x));
}
#endif

// The form the program uses: the compiler's integer where it has one.
#if NUBO_HAS_WIDE_INTEGER
using PlatformWide = WideInteger;
#else
using PlatformWide = WordPair;
#endif

}  // namespace nubo
