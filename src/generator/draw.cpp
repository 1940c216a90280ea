#include "generator/draw.hpp"

#include <cassert>

#include "arith/float_error.hpp"
#include "platform/extended.hpp"

namespace nubo {

double draw_from_output(int r, QuantityRange range) {
    assert(r >= 0 && static_cast<std::uint32_t>(r) < RANDOM_OUTPUTS);
    const DrawnValue drawn = draw_value_in<Extended>(r, range);
    if (drawn.invalid) fatal_float_error(FloatErrorKind::domain);
    return drawn.value;
}

double draw_in_range(RandomSource& source, QuantityRange range) {
    return draw_from_output(next_random(source), range);
}

std::uint32_t exact_grid_points(QuantityRange range) { return exact_grid_points_in<Extended>(range); }

double grid_point(QuantityRange range, std::uint32_t k) { return grid_value_in(Extended(k), range.lo); }

}  // namespace nubo
