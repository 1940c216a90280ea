// The quantised draw of one value from a range.
#pragma once

#include <cstdint>

#include "arith/draw_arithmetic.hpp"
#include "generator/random_source.hpp"
#include "nubo/records.hpp"

namespace nubo {

// Returns lo + k / 100 rounded to double, where k is the truncation of
// (100 * (hi - lo) + 1) * r / 32768 for the next random output r, every step in
// 80-bit extended precision. Consumes exactly one output of source. For
// lo <= hi a whole number of hundredths apart, k runs over 0 to that number,
// so both bounds occur; wider ranges than 327.67 cannot reach every point.
// A non-finite bound ends the run with the Domain report.
double draw_in_range(RandomSource& source, QuantityRange range);

// Returns whether both bounds of range are finite, so that its draws give
// values rather than the Domain report.
bool is_finite_range(QuantityRange range);

// Returns the value that draw_in_range gives when the next output is r,
// 0 <= r < RANDOM_OUTPUTS, without consuming one.
double draw_from_output(int r, QuantityRange range);

// One range made ready for many draws: what every output of it shares,
// worked out once. Its draws give the values that draw_in_range and
// draw_from_output give for the range.
using DrawGrid = GridIn<Extended>;

DrawGrid draw_grid(QuantityRange range);

// draw_in_range and draw_from_output on a prepared range.
double draw_in_grid(RandomSource& source, const DrawGrid& grid);
double draw_from_grid(int r, const DrawGrid& grid);

// Returns T when 100 * (hi - lo) + 1 is a whole number T from 1 to
// RANDOM_OUTPUTS, so that output r always lands on grid index
// (T * r) >> RANDOM_OUTPUT_BITS, exactly; otherwise 0.
std::uint32_t exact_grid_points(QuantityRange range);

// Returns the value at grid index k, 0 <= k < 2^32, as the draw computes it.
double grid_point(QuantityRange range, std::uint32_t k);
double grid_point(const DrawGrid& grid, std::uint32_t k);

}  // namespace nubo
