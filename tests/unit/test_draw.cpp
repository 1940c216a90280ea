#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format_text.hpp"
#include "generator/draw.hpp"
#include "float_report.hpp"
#include "platform/extended.hpp"
#include "platform/hardware_extended.hpp"
#include "platform/software_extended.hpp"
#include "random_fixture.hpp"

namespace nubo {
namespace {

using testing::source_yielding;

double draw_with(int r, float lo, float hi) {
    RandomSource source = source_yielding(r);
    return draw_in_range(source, QuantityRange{lo, hi});
}

// The draw's arithmetic done the other way: the integer type where the
// draw runs on the x87 unit, and the x87 unit where the integer type is
// forced on x86. A processor without the x87 format has no other way.
#if NUBO_HARDWARE_EXTENDED
using OtherExtended = IntegerExtended<WordPair>;
#define NUBO_TEST_HAS_OTHER_EXTENDED 1
#elif NUBO_HAS_X87_LONG_DOUBLE
using OtherExtended = HardwareExtended;
#define NUBO_TEST_HAS_OTHER_EXTENDED 1
#else
#define NUBO_TEST_HAS_OTHER_EXTENDED 0
#endif

#if NUBO_TEST_HAS_OTHER_EXTENDED
// The draw as first designed, step by step, in the other extended type: the
// index truncated to a signed 64-bit integer and wrapped to 16 bits. Narrow
// ranges must give exactly its values, bit for bit.
double wrapped_index_draw(int r, float lo, float hi) {
    using T = OtherExtended;
    using Ops = ExtendedOps<T>;
    const T t = (T(hi) - T(lo)) * T(100) + T(1);
    T u = t * T(r);
    u = u / T(32768);
    // Narrow ranges keep u far below 2^53, so the double holds it exactly.
    const auto k = static_cast<std::int16_t>(static_cast<std::int64_t>(Ops::to_double(Ops::truncate(u))));
    return Ops::to_double(T(k) / T(100) + T(lo));
}
#endif

TEST(Draw, RandomSourceFixtureYieldsTheChosenOutput) {
    for (int r : {0, 1, 325, 16384, 32767}) {
        RandomSource source = source_yielding(r);
        EXPECT_EQ(next_random(source), r);
    }
}

TEST(Draw, ChosenOutputs) {
    struct Case {
        float lo;
        float hi;
        int r;
        const char* expected;
    };
    const Case cases[] = {
        {0, 1, 0, "0.00"},        {0, 1, 324, "0.00"},      {0, 1, 325, "0.01"},
        {0, 1, 16384, "0.50"},    {0, 1, 32443, "0.99"},    {0, 1, 32444, "1.00"},
        {0, 1, 32767, "1.00"},    {1, 1, 0, "1.00"},        {1, 1, 32767, "1.00"},
        {1, 0, 0, "1.00"},        {1, 0, 32767, "0.02"},    {0, 1000, 0, "0.00"},
        {0, 1000, 32767, "999.97"}, {0, 1000, 16384, "500.00"}, {-1, 1, 16384, "0.00"},
        // An index of -0 from a reversed range must not turn lo = -0 into "-0.00".
        {-0.0f, -1, 0, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::describe(c.lo, c.hi, c.r));
        EXPECT_EQ(testing::fixed_text(draw_with(c.r, c.lo, c.hi)), c.expected);
    }
}

TEST(Draw, EqualBoundsGiveTheStoredFloat) {
    // 0.1 is stored as 0.100000001490116119384765625 and that is what comes out.
    for (int r : {0, 12345, 32767}) EXPECT_EQ(draw_with(r, 0.1f, 0.1f), 0.100000001490116119384765625);
}

TEST(Draw, FractionalLowerBoundCarriesItsRoundingError) {
    // With lo = 0.1f one hundredth above it is 0.110000001490116..., not 0.11.
    const double v = draw_with(325, 0.1f, 1.1f);
    EXPECT_NEAR(v, 0.110000001490116119384765625, 1e-16);
    EXPECT_NE(v, 0.11);
}

#if NUBO_TEST_HAS_OTHER_EXTENDED
TEST(Draw, NarrowRangesMatchTheWrappedIndexDrawBitForBit) {
    struct Case {
        float lo;
        float hi;
    };
    const Case cases[] = {
        {0, 1}, {1, 0}, {1, 1}, {-1, 1}, {0.1f, 6.875f}, {-10, 10}, {1, 200}, {0, 327.67f}, {327.67f, 0},
        {12345.67f, 12345.67f}, {-0.001f, -0.001f}, {1e20f, 1e20f}, {-5.5f, -300.25f},
    };
    for (const Case& c : cases) {
        for (int r = 0; r < 32768; ++r) {
            const double expected = wrapped_index_draw(r, c.lo, c.hi);
            const double actual = draw_with(r, c.lo, c.hi);
            if (std::memcmp(&expected, &actual, sizeof(double)) != 0) {
                ADD_FAILURE() << testing::describe(c.lo, c.hi, r) << ": " << actual << " instead of " << expected;
                break;
            }
        }
    }
}
#else
TEST(Draw, NarrowRangesNeedAnX87UnitToCompareWith) {
    GTEST_SKIP() << "this processor has no x87 long double to replay the first design's draw in";
}
#endif

TEST(Draw, WideRangesStayInside) {
    // The wrapped index sent 0..1000 to -327.68..327.67 and ended the run on
    // widths above 9.2e16; every output must now land between the bounds.
    constexpr float big = std::numeric_limits<float>::max();
    struct Case {
        float lo;
        float hi;
        double smallest_top;  // the largest value drawn must reach at least this
    };
    const Case cases[] = {
        {0, 1000, 999.9},
        {0, 1e17f, 0.9999e17},
        {0, 1e30f, 0.9999e30},
        {-1e6f, 1e6f, 0.9999e6},
        {-big, big, 0.9999 * big},
        {1000, 1e9f, 0.9999e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::describe(c.lo, c.hi, -1));
        double smallest = std::numeric_limits<double>::infinity();
        double largest = -smallest;
        for (int r = 0; r < 32768; ++r) {
            const double v = draw_with(r, c.lo, c.hi);
            smallest = std::fmin(smallest, v);
            largest = std::fmax(largest, v);
        }
        EXPECT_EQ(smallest, c.lo);
        EXPECT_LE(largest, c.hi);
        EXPECT_GE(largest, c.smallest_top);
    }
}

TEST(Draw, GridPointsShareTheOutputsEvenly) {
    // For a width of W hundredths each of the W + 1 points takes
    // 32768 / (W + 1) outputs, rounded down or up, both ends included. The
    // bounds here are exact in binary, so that 100 * width + 1 is exactly W + 1.
    struct Case {
        float lo;
        float hi;
        int width;
    };
    const Case cases[] = {{0, 0.25f, 25}, {0, 0.5f, 50}, {0, 1, 100}, {-2.5f, 2.5f, 500},
                          {0, 10, 1000}, {1, 200, 19900}, {0, 327, 32700}, {0, 327.5f, 32750}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::describe(c.lo, c.hi, -1));
        std::vector<int> hits(static_cast<std::size_t>(c.width) + 1, 0);
        for (int r = 0; r < 32768; ++r) {
            // The value is lo plus whole hundredths, off by a rounding error far
            // below half a hundredth, so rounding recovers the point.
            const double offset = draw_with(r, c.lo, c.hi) - c.lo;
            const double point = std::round(offset * 100.0);
            ASSERT_GE(point, 0);
            ASSERT_LE(point, c.width);
            ++hits[static_cast<std::size_t>(point)];
        }
        const int low = 32768 / (c.width + 1);
        for (std::size_t k = 0; k < hits.size(); ++k) {
            EXPECT_GE(hits[k], low) << "point " << k;
            EXPECT_LE(hits[k], low + 1) << "point " << k;
        }
    }
}

// When 100 * (hi - lo) + 1 is a whole number T, output r lands on grid
// index (T * r) >> 15 and the value there is the draw's, bit for bit; other
// widths have no such shortcut.
// 0.03f is 0.0299999993294477462768554688, so t = 3.99999993294... and the
// boundary of point k lies at r = k * 32768 / t = k * 8192.000137...: points
// 0 to 3 take r up to 8192, 16384, 24576 and 32767.
TEST(Draw, InexactWidthShiftsAnOutputBetweenPoints) {
    int hits[4] = {};
    for (int r = 0; r < 32768; ++r) {
        const double point = std::round(draw_with(r, 0, 0.03f) * 100.0);
        ASSERT_GE(point, 0);
        ASSERT_LE(point, 3);
        ++hits[static_cast<int>(point)];
    }
    EXPECT_EQ(hits[0], 8193);
    EXPECT_EQ(hits[1], 8192);
    EXPECT_EQ(hits[2], 8192);
    EXPECT_EQ(hits[3], 8191);
}

TEST(Draw, ExactGridPointsGiveTheDrawByMultiplyAndShift) {
    struct Case {
        float lo;
        float hi;
        std::uint32_t points;
    };
    const Case cases[] = {
        {0, 1, 101},         {0, 100, 10001},       {-10, 10, 2001},    {1, 200, 19901},
        {0, 327.5f, 32751},  {5, 5, 1},             {-0.0f, 0, 1},      {0.5f, 0.75f, 26},
        // Only widths that are multiples of 0.25 make 100 * width whole in
        // binary, and no more than 32768 points can be reached.
        {0, 327.67f, 0},     {0, 327.75f, 0},       {0.1f, 6.875f, 0},  {1, 0, 0},          {0, 0.03f, 0},
        {0, 1e6f, 0},        {0, 0.005f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::describe(c.lo, c.hi, 0));
        const QuantityRange range{c.lo, c.hi};
        const std::uint32_t points = exact_grid_points(range);
        EXPECT_EQ(points, c.points);
        if (points == 0) continue;
        for (std::uint32_t r = 0; r < RANDOM_OUTPUTS; ++r) {
            const double drawn = draw_with(static_cast<int>(r), c.lo, c.hi);
            const double shortcut = grid_point(range, (r * points) >> RANDOM_OUTPUT_BITS);
            if (std::memcmp(&drawn, &shortcut, sizeof drawn) != 0) {
                ADD_FAILURE() << "output " << r << ": draw " << drawn << ", shortcut " << shortcut;
                break;
            }
        }
    }
}

// draw_from_output depends on its output and range alone, and draw_in_range
// takes exactly one step of its source, whatever the range, and gives the
// value of that step's output.
TEST(Draw, DrawInRangeTakesOneStepAndDrawFromOutputNone) {
    const QuantityRange ranges[] = {{-3.5f, 12.25f}, {0, 0}, {200, -1e6f}, {0, 1e30f}, {0.1f, 6.875f}};
    for (const std::uint32_t state : {0u, 1u, 0x7FFF0000u, 0xFFFFFFFFu, 0x12345678u}) {
        for (const QuantityRange& range : ranges) {
            SCOPED_TRACE(testing::describe(range.lo, range.hi, -1));
            SCOPED_TRACE(state);
            // The step and its output by their definition: bits 16 to 30 of
            // state * 22695477 + 1 modulo 2^32.
            const std::uint32_t stepped = state * 22695477u + 1u;
            const int r = static_cast<int>((stepped >> 16) & 0x7FFF);
            const double from_output = draw_from_output(r, range);
            EXPECT_EQ(draw_from_output(r, range), from_output);
            RandomSource source{state};
            const double drawn = draw_in_range(source, range);
            EXPECT_EQ(source.state, stepped);
            EXPECT_EQ(std::memcmp(&drawn, &from_output, sizeof(double)), 0) << drawn << " and " << from_output;
        }
    }
}

TEST(DrawDeathTest, NonFiniteBoundEndsTheRunWithDomain) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float lo;
        float hi;
        int r;
    };
    const Case cases[] = {{0, inf, 0}, {0, inf, 5}, {-inf, 0, 5}, {inf, inf, 7}, {nan, 1, 3}, {0, nan, 0}, {-inf, inf, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::describe(c.lo, c.hi, c.r));
        EXPECT_EXIT(draw_with(c.r, c.lo, c.hi), ::testing::ExitedWithCode(3),
                    float_report_pattern("Domain"));
    }
}

}  // namespace
}  // namespace nubo
