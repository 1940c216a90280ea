// A second oracle for the integer extended type, one that runs on every
// processor: Boost.Multiprecision's binary float with the x87 format (64
// significand bits, the x87 exponent range, each operator rounded once to
// nearest, ties to even; expression templates are off in this typedef, so
// each operator rounds exactly where the x87 unit would). Built where
// Boost is installed; the program itself never uses it.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <boost/multiprecision/cpp_bin_float.hpp>
#include <gtest/gtest.h>

#include "draw_comparison.hpp"
#include "arith/draw_arithmetic.hpp"
#include "platform/software_extended.hpp"

namespace nubo {

using BoostExtended = boost::multiprecision::cpp_bin_float_double_extended;

// The x87 format: 64 significand bits and exponents from -16382 to 16383 for
// a significand in [1, 2) (Boost counts them so).
static_assert(std::numeric_limits<BoostExtended>::digits == 64);
static_assert(std::numeric_limits<BoostExtended>::max_exponent == 16383);
static_assert(std::numeric_limits<BoostExtended>::min_exponent == -16382);

template <>
struct ExtendedOps<BoostExtended> {
    static BoostExtended truncate(const BoostExtended& x) { return boost::multiprecision::trunc(x); }
    static bool is_finite(const BoostExtended& x) { return boost::multiprecision::isfinite(x); }
    static double to_double(const BoostExtended& x) { return x.convert_to<double>(); }
};

namespace {

// Compares the draw of every step-th output of range in Boost and in the
// integer type; returns the number of outputs that differ and reports the
// first.
int differing_outputs(QuantityRange range, int step = 1) {
    return testing::differing_outputs<BoostExtended, SoftwareExtended>(range, "Boost", "integer", step);
}

TEST(BoostOracle, EveryOutputOfEveryClassOfRange) {
    for (const testing::RangeClass& c : testing::RANGE_CLASSES) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(differing_outputs(c.range), 0);
        EXPECT_EQ(exact_grid_points_in<BoostExtended>(c.range), exact_grid_points_in<SoftwareExtended>(c.range));
    }
}

TEST(BoostOracle, RandomBitPatternBounds) {
    std::mt19937 bits(20261225);
    int differ = 0;
    for (int i = 0; i < 4000 && differ == 0; ++i) {
        QuantityRange range{std::bit_cast<float>(static_cast<std::uint32_t>(bits())),
                            std::bit_cast<float>(static_cast<std::uint32_t>(bits()))};
        if (i % 4 == 0) range.hi = std::nextafter(range.lo, range.lo + static_cast<float>(bits() % 1000));
        differ += differing_outputs(range, 1021);
    }
    EXPECT_EQ(differ, 0);
}

TEST(BoostOracle, GridValuesOfLargeIndices) {
    for (const float lo : {0.0f, -0.0f, 0.1f, -1e6f, 1e20f, FLT_TRUE_MIN}) {
        for (std::uint32_t k = 0; k < 40000; k += 13) {
            const double boost = grid_value_in(BoostExtended(k), lo);
            const double integer = grid_value_in(SoftwareExtended(k), lo);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(boost), std::bit_cast<std::uint64_t>(integer)) << lo << " index " << k;
        }
    }
}

}  // namespace
}  // namespace nubo
