// The software extended type against the x87 hardware, through the draw's
// own arithmetic: every output over a table of ranges, and random bit
// patterns as bounds. Built where Boost.Multiprecision is installed; it runs
// where the processor has the x87 format to compare with.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "platform/hardware_extended.hpp"
#include "platform/software_extended.hpp"

#include "generator/draw_arithmetic.hpp"

namespace nubo {
namespace {

#if NUBO_HAS_X87_LONG_DOUBLE

bool same_drawn(DrawnValue a, DrawnValue b) {
    if (a.invalid || b.invalid) return a.invalid == b.invalid;
    return std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

float float_from_bits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Compares the draw of every output of range in both types; returns the
// number of outputs that differ and reports the first.
int differing_outputs(QuantityRange range, int step = 1) {
    int differ = 0;
    for (int r = 0; r < static_cast<int>(RANDOM_OUTPUTS); r += step) {
        const DrawnValue hardware = draw_value_in<HardwareExtended>(r, range);
        const DrawnValue software = draw_value_in<SoftwareExtended>(r, range);
        if (!same_drawn(hardware, software) && differ++ == 0)
            ADD_FAILURE() << "lo " << std::hexfloat << range.lo << " hi " << range.hi << " output " << r
                          << ": hardware " << hardware.value << (hardware.invalid ? " (invalid)" : "")
                          << ", software " << software.value << (software.invalid ? " (invalid)" : "");
    }
    return differ;
}

TEST(SoftwareExtended, EveryOutputOfEveryClassOfRange) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        QuantityRange range;
    };
    const Case cases[] = {
        {"narrow", {0, 1}},
        {"exact grid", {0, 100}},
        {"exact grid, negative", {-10, 10}},
        {"exact grid, mass", {1, 200}},
        {"fractional", {0.1f, 6.875f}},
        {"fractional, inexact width", {0, 0.03f}},
        {"reversed", {1, 0}},
        {"reversed, wide", {200, -1e6f}},
        {"plus and minus zero", {0.0f, -0.0f}},
        {"minus zero both", {-0.0f, -0.0f}},
        {"equal", {12345.67f, 12345.67f}},
        {"subnormal", {FLT_TRUE_MIN, 1e-40f}},
        {"subnormal, across zero", {-1e-40f, FLT_MIN}},
        {"FLT_MAX wide", {-FLT_MAX, FLT_MAX}},
        {"to FLT_MAX", {0, FLT_MAX}},
        {"width 327.66", {0, 327.66f}},
        {"width 327.67", {0, 327.67f}},
        {"width 327.68", {0, 327.68f}},
        {"width 327.67 off zero", {-163.835f, 163.835f}},
        {"wide", {0, 1000}},
        {"huge", {0, 1e17f}},
        {"huger", {0, 1e30f}},
        {"fixed near 1e18", {1e17f, 1e18f}},
        {"infinite", {0, inf}},
        {"infinite both", {-inf, inf}},
        {"not a number", {nan, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(differing_outputs(c.range), 0);
        EXPECT_EQ(exact_grid_points_in<HardwareExtended>(c.range), exact_grid_points_in<SoftwareExtended>(c.range));
    }
}

TEST(SoftwareExtended, RandomBitPatternBounds) {
    std::mt19937 bits(20260101);
    int differ = 0;
    for (int i = 0; i < 20000 && differ == 0; ++i) {
        QuantityRange range{float_from_bits(static_cast<std::uint32_t>(bits())),
                            float_from_bits(static_cast<std::uint32_t>(bits()))};
        // Every fourth pair puts hi near lo, where the widths are small and
        // the grid is fine.
        if (i % 4 == 0) range.hi = std::nextafter(range.lo, range.lo + static_cast<float>(bits() % 1000));
        differ += differing_outputs(range, 509);
        if (exact_grid_points_in<HardwareExtended>(range) != exact_grid_points_in<SoftwareExtended>(range))
            ADD_FAILURE() << "grid points differ for " << std::hexfloat << range.lo << ", " << range.hi;
    }
    EXPECT_EQ(differ, 0);
}

TEST(SoftwareExtended, GridValuesOfLargeIndices) {
    // The fast path's grid values come from the index directly.
    for (const float lo : {0.0f, -0.0f, 0.1f, -1e6f, 1e20f, FLT_TRUE_MIN}) {
        for (std::uint32_t k = 0; k < 40000; k += 7) {
            const double hardware = grid_value_in(HardwareExtended(k), lo);
            const double software = grid_value_in(SoftwareExtended(k), lo);
            ASSERT_EQ(std::memcmp(&hardware, &software, sizeof hardware), 0) << lo << " index " << k;
        }
    }
}

#else

TEST(SoftwareExtended, NeedsX87HardwareToCompareWith) {
    GTEST_SKIP() << "this processor has no x87 long double to compare the software type with";
}

#endif

}  // namespace
}  // namespace nubo
