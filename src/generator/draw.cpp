/*
 * Turns random outputs into values along one path: a range becomes a grid, draw_from_grid maps an
 * output onto it, and the other draws just supply the output or the grid.
 */
#include "generator/draw.hpp"

#include <cassert>
#include <cmath>

#include "arith/float_error.hpp"
#include "platform/extended.hpp"

namespace nubo {

bool is_finite_range(QuantityRange range) { return std::isfinite(range.lo) && std::isfinite(range.hi); }

DrawGrid draw_grid(QuantityRange range) { return grid_in<Extended>(range); }

double draw_from_grid(int r, const DrawGrid& grid) {
    assert(r >= 0 && static_cast<std::uint32_t>(r) < RANDOM_OUTPUTS);
    const DrawnValue drawn = draw_value_in(r, grid);
    // Checked per draw, so a grid made from a non-finite range ends the run only once a value is
    // drawn from it.
    if (drawn.invalid) fatal_float_error(FloatErrorKind::domain);
    return drawn.value;
}

double draw_from_output(int r, QuantityRange range) { return draw_from_grid(r, draw_grid(range)); }

double draw_in_grid(RandomSource& source, const DrawGrid& grid) { return draw_from_grid(next_random(source), grid); }

double draw_in_range(RandomSource& source, QuantityRange range) {
    return draw_from_output(next_random(source), range);
}

std::uint32_t exact_grid_points(QuantityRange range) { return exact_grid_points_in<Extended>(range); }

// The upper bound plays no part, as the step is always a hundredth: lo = 1 and k = 250 give 3.5.
double grid_point(QuantityRange range, std::uint32_t k) { return grid_value_in(Extended(k), range.lo); }

double grid_point(const DrawGrid& grid, std::uint32_t k) { return grid_value_in(Extended(k), grid.lo); }

}  // namespace nubo
