#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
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
#include "random_fixture.hpp"

namespace nubo {
namespace {

using testing::source_yielding;

double draw_with(int r, float lo, float hi) {
    RandomSource source = source_yielding(r);
    return draw_in_range(source, QuantityRange{lo, hi});
}

// Exact arithmetic for the first design's draw, independent of both
// extended types: a value is a sign and a magnitude N / 2^FRACTION_BITS,
// N held in 32-bit limbs, and each step of the draw is done exactly and
// then rounded to 64 significant bits as the x87 unit rounds (to nearest,
// ties to even). Enough for the narrow ranges below: no bound is
// subnormal, no value reaches 2^80, and no step's last kept bit lies below
// 2^-100 (k / 100 for k >= 1 keeps bits down to about 2^-70).
constexpr int FRACTION_BITS = 128;
constexpr std::size_t LIMBS = 8;  // 256 bits: values below 2^128

struct Exact {
    bool negative = false;
    std::array<std::uint32_t, LIMBS> n{};  // least significant limb first
};

bool is_zero(const Exact& x) {
    for (const std::uint32_t limb : x.n)
        if (limb != 0) return false;
    return true;
}

int bit_length(const Exact& x) {
    for (std::size_t i = LIMBS; i-- > 0;)
        if (x.n[i] != 0) return static_cast<int>(32 * i + std::bit_width(x.n[i]));
    return 0;
}

bool bit(const Exact& x, int b) { return ((x.n[static_cast<std::size_t>(b / 32)] >> (b % 32)) & 1u) != 0; }

// Returns m * 2^shift, 0 <= shift, m below 2^64.
Exact from_shifted(std::uint64_t m, int shift, bool negative) {
    Exact x;
    x.negative = negative;
    for (int b = 0; b < 64; ++b)
        if (((m >> b) & 1u) != 0) {
            const int at = b + shift;
            x.n[static_cast<std::size_t>(at / 32)] |= std::uint32_t{1} << (at % 32);
        }
    return x;
}

Exact exact_float(float f) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const auto field = static_cast<int>((bits >> 23) & 0xFFu);
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    const bool negative = (bits >> 31) != 0;
    if (field == 0 && fraction == 0) return Exact{negative, {}};
    EXPECT_NE(field, 0) << "subnormal bound";
    return from_shifted(fraction | 0x800000u, field - 150 + FRACTION_BITS, negative);
}

Exact exact_integer(std::int64_t k) {
    const std::uint64_t magnitude = k < 0 ? 0 - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
    return from_shifted(magnitude, FRACTION_BITS, k < 0);
}

int compare_magnitudes(const Exact& a, const Exact& b) {
    for (std::size_t i = LIMBS; i-- > 0;)
        if (a.n[i] != b.n[i]) return a.n[i] < b.n[i] ? -1 : 1;
    return 0;
}

Exact sum(const Exact& a, const Exact& b) {
    Exact x;
    if (a.negative == b.negative) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < LIMBS; ++i) {
            const std::uint64_t t = std::uint64_t{a.n[i]} + b.n[i] + carry;
            x.n[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        x.negative = a.negative;
        return x;
    }
    const bool a_larger = compare_magnitudes(a, b) >= 0;
    const Exact& big = a_larger ? a : b;
    const Exact& small = a_larger ? b : a;
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < LIMBS; ++i) {
        const std::uint64_t t = std::uint64_t{big.n[i]} - small.n[i] - borrow;
        x.n[i] = static_cast<std::uint32_t>(t);
        borrow = (t >> 32) != 0 ? 1 : 0;
    }
    // x - x is +0 when rounding to nearest.
    x.negative = is_zero(x) ? false : big.negative;
    return x;
}

Exact difference(const Exact& a, Exact b) {
    b.negative = !b.negative;
    return sum(a, b);
}

// Returns x * m, m an integer below 2^32 with its sign.
Exact product(const Exact& x, std::int64_t m) {
    const auto magnitude = static_cast<std::uint32_t>(m < 0 ? -m : m);
    Exact p;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < LIMBS; ++i) {
        const std::uint64_t t = std::uint64_t{x.n[i]} * magnitude + carry;
        p.n[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    EXPECT_EQ(carry, 0U);
    p.negative = is_zero(p) ? false : x.negative != (m < 0);
    return p;
}

// Returns x / d truncated at 2^-FRACTION_BITS, and whether anything was
// cut off; d from 1 to 2^31.
Exact quotient(const Exact& x, std::uint32_t d, bool& inexact) {
    Exact q;
    q.negative = x.negative;
    std::uint64_t rest = 0;
    for (std::size_t i = LIMBS; i-- > 0;) {
        const std::uint64_t t = (rest << 32) | x.n[i];
        q.n[i] = static_cast<std::uint32_t>(t / d);
        rest = t % d;
    }
    inexact = rest != 0;
    return q;
}

// Returns x rounded to bits significant bits, to nearest, ties to even;
// sticky says x stands for a slightly larger magnitude (bits cut off).
Exact rounded(Exact x, int bits, bool sticky = false) {
    const int drop = bit_length(x) - bits;
    if (drop <= 0) {
        EXPECT_FALSE(sticky) << "a cut-off value left unrounded";
        return x;
    }
    EXPECT_GT(drop, FRACTION_BITS - 100) << "bits kept below 2^-100";
    const bool half = bit(x, drop - 1);
    bool below = sticky;
    for (int b = 0; b < drop - 1; ++b) below = below || bit(x, b);
    for (int b = 0; b < drop; ++b) x.n[static_cast<std::size_t>(b / 32)] &= ~(std::uint32_t{1} << (b % 32));
    if (half && (below || bit(x, drop))) x = sum(x, from_shifted(1, drop, x.negative));
    return x;
}

Exact extended(const Exact& x) { return rounded(x, 64); }

// Returns the integer part of x, toward zero; requires |x| < 2^63.
std::int64_t truncated(const Exact& x) {
    std::uint64_t whole = 0;
    for (int b = FRACTION_BITS; b < FRACTION_BITS + 63; ++b)
        if (bit(x, b)) whole |= std::uint64_t{1} << (b - FRACTION_BITS);
    return x.negative ? -static_cast<std::int64_t>(whole) : static_cast<std::int64_t>(whole);
}

// Returns x, which has at most 53 significant bits, as a double.
double to_double(const Exact& x) {
    const int length = bit_length(x);
    const int low = std::max(0, length - 64);
    std::uint64_t top = 0;
    for (int b = low; b < length; ++b)
        if (bit(x, b)) top |= std::uint64_t{1} << (b - low);
    const double magnitude = std::ldexp(static_cast<double>(top), low - FRACTION_BITS);
    return x.negative ? -magnitude : magnitude;
}

// The draw as first designed, step by step, each step exact and then
// rounded to the extended format: the index truncated to a signed 64-bit
// integer and wrapped to 16 bits. Narrow ranges must give exactly its
// values, bit for bit.
double wrapped_index_draw(int r, float lo, float hi) {
    const Exact width = extended(difference(exact_float(hi), exact_float(lo)));
    const Exact t = extended(sum(extended(product(width, 100)), exact_integer(1)));
    const Exact u = extended(product(t, r));
    bool inexact = false;
    const Exact scaled = quotient(u, 32768, inexact);  // a power of two: exact here
    EXPECT_FALSE(inexact);
    const auto k = static_cast<std::int16_t>(truncated(scaled));
    const Exact hundredths = quotient(exact_integer(k), 100, inexact);
    const Exact q = rounded(hundredths, 64, inexact);
    return to_double(rounded(extended(sum(q, exact_float(lo))), 53));
}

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
