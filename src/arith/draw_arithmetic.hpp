// The arithmetic of the draw, written once for any extended type E with a
// 64-bit significand that rounds every operation to nearest, ties to even:
// the processor's x87 long double or the software type that stands in for
// it. The program uses Extended; the tests run both and compare.
#pragma once

#include <cstdint>

#include "nubo/random_output.hpp"
#include "nubo/records.hpp"
#include "platform/extended.hpp"
#include "platform/extended_ops.hpp"

namespace nubo {

// Every value is the lower bound plus a whole number of hundredths.
inline constexpr int DECIMAL_PLACES = 2;

// 10^DECIMAL_PLACES, exactly 100.
constexpr std::uint32_t grid_scale() {
    std::uint32_t scale = 1;
    for (int i = 0; i < DECIMAL_PLACES; ++i) scale *= 10;
    return scale;
}

inline constexpr std::uint32_t GRID_SCALE = grid_scale();

// What one output gives: the value, or invalid when a non-finite bound made
// the arithmetic invalid (the run then ends with the Domain report).
struct DrawnValue {
    double value;
    bool invalid;
};

// Returns 100 * (hi - lo) + 1 in E, two roundings: the index runs from 0 up
// to below it.
template <typename E>
NUBO_EXTENDED_INLINE E grid_width_in(QuantityRange range) {
    const E lo = range.lo;
    const E hi = range.hi;
    return (hi - lo) * E(GRID_SCALE) + E(1);
}

// What every output of one range shares, in E: the grid's width and its
// lower bound. A column draws thousands of values from one range, so it
// works these out once; the values are those of each draw working them out
// afresh, the same operations on the same operands.
template <typename E>
struct GridIn {
    E width;  // 100 * (hi - lo) + 1
    E lo;
};

template <typename E>
NUBO_EXTENDED_INLINE GridIn<E> grid_in(QuantityRange range) {
    return {grid_width_in<E>(range), E(range.lo)};
}

// Returns grid index k's value, lo + k / 100 in E, rounded once to double.
template <typename E>
NUBO_EXTENDED_INLINE double grid_value_in(const E& k, const E& lo) {
    return ExtendedOps<E>::to_double(k / E(GRID_SCALE) + lo);
}

template <typename E>
NUBO_EXTENDED_INLINE double grid_value_in(const E& k, float lo) {
    return grid_value_in(k, E(lo));
}

// Returns the value that output r, 0 <= r < RANDOM_OUTPUTS, gives on grid.
template <typename E>
NUBO_EXTENDED_INLINE DrawnValue draw_value_in(int r, const GridIn<E>& grid) {
    const E u = grid.width * E(r) / E(RANDOM_DIVISOR);
    // A non-finite bound always leaves u non-finite (inf - inf, inf * 0 and
    // NaN all propagate), and finite bounds never do: the extended exponent
    // range holds (2 * FLT_MAX * 100 + 1) * 32767 with room to spare.
    if (!ExtendedOps<E>::is_finite(u)) return {0.0, true};
    // The index stays in E rather than a machine integer, so that no width
    // wraps or overflows it, and truncation ignores the rounding mode.
    E k = ExtendedOps<E>::truncate(u);
    // A reversed range truncates small negative u to -0; an integer index
    // has no sign, so make it +0 or lo = -0 would come out as -0.00.
    if (k == E(0)) k = E(0);
    return {grid_value_in(k, grid.lo), false};
}

// Returns the value that output r, 0 <= r < RANDOM_OUTPUTS, gives in range.
template <typename E>
NUBO_EXTENDED_INLINE DrawnValue draw_value_in(int r, QuantityRange range) {
    return draw_value_in(r, grid_in<E>(range));
}

// Returns T when 100 * (hi - lo) + 1 is a whole number T from 1 to
// RANDOM_OUTPUTS in E, otherwise 0.
template <typename E>
std::uint32_t exact_grid_points_in(QuantityRange range) {
    const E t = grid_width_in<E>(range);
    // For a whole t below 2^49, t * r is exact in the 64-bit significand and
    // the division by 2^15 only moves the exponent, so u is exactly t * r / 2^15
    // and its truncation is the integer quotient.
    if (!(t >= E(1) && t <= E(RANDOM_OUTPUTS)) || ExtendedOps<E>::truncate(t) != t) return 0;
    return static_cast<std::uint32_t>(ExtendedOps<E>::to_double(t));  // whole and at most 2^15: exact
}

}  // namespace nubo
