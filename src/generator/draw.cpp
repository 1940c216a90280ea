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

// Returns 100 * (hi - lo) + 1: the index runs from 0 up to below it.
long double grid_width(QuantityRange range) {
    const long double lo = range.lo;
    const long double hi = range.hi;
    return (hi - lo) * GRID_SCALE + 1.0L;
}

// Returns the value of grid index k: lo plus k hundredths, rounded once to
// double from the extended sum.
double grid_value(long double k, long double lo) { return static_cast<double>(k / GRID_SCALE + lo); }

}  // namespace

double draw_from_output(int r, QuantityRange range) {
    const long double lo = range.lo;
    const long double u = grid_width(range) * static_cast<long double>(r) / RANDOM_DIVISOR;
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
    return grid_value(k, lo);
}

double draw_in_range(RandomSource& source, QuantityRange range) {
    return draw_from_output(next_random(source), range);
}

std::uint32_t exact_grid_points(QuantityRange range) {
    const long double t = grid_width(range);
    // For a whole t below 2^49, t * r is exact in the 64-bit significand and
    // the division by 2^15 only moves the exponent, so u is exactly t * r / 2^15
    // and its truncation is the integer quotient.
    if (!(t >= 1.0L && t <= static_cast<long double>(RANDOM_OUTPUTS))) return 0;
    const auto points = static_cast<std::uint32_t>(t);
    return static_cast<long double>(points) == t ? points : 0;
}

double grid_point(QuantityRange range, std::uint32_t k) { return grid_value(static_cast<long double>(k), range.lo); }

}  // namespace nubo
