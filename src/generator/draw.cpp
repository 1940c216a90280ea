#include "generator/draw.hpp"

#include <cmath>
#include <limits>

#include "arith/float_error.hpp"

namespace nubo {
namespace {

// Every intermediate of the draw is defined in x87 extended precision; a
// platform whose long double is narrower would give other values silently.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the draw needs an 80-bit long double with a 64-bit significand");

constexpr long double grid_scale() {
    long double scale = 1.0L;
    for (int i = 0; i < DECIMAL_PLACES; ++i) scale *= 10.0L;
    return scale;
}

constexpr long double GRID_SCALE = grid_scale();  // exactly 100

}  // namespace

double draw_in_range(RandomSource& source, QuantityRange range) {
    const long double lo = range.lo;
    const long double hi = range.hi;
    const long double t = (hi - lo) * GRID_SCALE + 1.0L;
    const long double r = next_random(source);
    const long double u = t * r / RANDOM_DIVISOR;
    // A non-finite bound always leaves u non-finite (inf - inf, inf * 0 and
    // NaN all propagate), and finite bounds never do: the extended exponent
    // range holds (2 * FLT_MAX * 100 + 1) * 32767 with room to spare.
    if (!std::isfinite(u)) fatal_float_error(FloatErrorKind::domain);
    // The index stays a long double rather than a machine integer, so that no
    // width wraps it or overflows it, and trunc ignores the rounding mode.
    long double k = std::trunc(u);
    // A reversed range truncates small negative u to -0; an integer index
    // has no sign, so make it +0 or lo = -0 would come out as -0.00.
    if (k == 0.0L) k = 0.0L;
    return static_cast<double>(k / GRID_SCALE + lo);
}

}  // namespace nubo
