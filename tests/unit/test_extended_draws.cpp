// The integer extended type against the x87 hardware on 10^8 random draws:
// bounds of every exponent, from subnormal to FLT_MAX, paired at random or
// close together, each with random outputs, in both 128-bit forms. A test
// binary of its own, so that it runs beside the others.
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "arith/draw_arithmetic.hpp"
#include "x87_fixture.hpp"

namespace nubo {
namespace {

#if NUBO_HAS_X87_LONG_DOUBLE

using testing::Hardware;
using testing::Random64;
using testing::same_drawn;

constexpr std::int64_t DRAWS = 100'000'000;
constexpr int OUTPUTS_PER_RANGE = 16;

template <typename S>
class RandomDraws : public ::testing::Test {};
TYPED_TEST_SUITE(RandomDraws, testing::IntegerForms, testing::FormName);

// Returns a range with lo of any exponent and hi chosen to give every kind
// of width: any float, a whole number of hundredths away, a few steps of
// lo's precision away, or lo scaled by a power of two.
QuantityRange random_range(Random64& random) {
    const float lo = testing::random_float(random);
    float hi = testing::random_float(random);
    switch (random.below(4)) {
        case 0:
            break;
        case 1:
            hi = lo + static_cast<float>(static_cast<int>(random.below(80000)) - 40000) / 100;
            break;
        case 2: {
            const auto steps = static_cast<std::int32_t>(random.below(2001)) - 1000;
            hi = std::bit_cast<float>(std::bit_cast<std::uint32_t>(lo) + static_cast<std::uint32_t>(steps));
            break;
        }
        default:
            hi = std::ldexp(lo, static_cast<int>(random.below(61)) - 30) * (random.below(2) ? -1.0f : 1.0f);
    }
    return {lo, hi};
}

struct Counts {
    std::int64_t draws = 0;
    std::int64_t invalid = 0;
    std::int64_t differ = 0;
};

// Compares draws random draws, from the random sequence of seed.
template <typename S>
Counts compare_draws(std::uint64_t seed, std::int64_t draws) {
    Random64 random{seed};
    Counts counts;
    while (counts.draws < draws) {
        const QuantityRange range = random_range(random);
        if (exact_grid_points_in<Hardware>(range) != exact_grid_points_in<S>(range) && counts.differ++ < 10)
            ADD_FAILURE() << "grid points differ for " << std::hexfloat << range.lo << ", " << range.hi;
        for (int i = 0; i < OUTPUTS_PER_RANGE; ++i, ++counts.draws) {
            const int r = static_cast<int>(random.below(RANDOM_OUTPUTS));
            const DrawnValue hardware = draw_value_in<Hardware>(r, range);
            const DrawnValue software = draw_value_in<S>(r, range);
            counts.invalid += hardware.invalid ? 1 : 0;
            if (!same_drawn(hardware, software) && counts.differ++ < 10)
                ADD_FAILURE() << "lo " << std::hexfloat << range.lo << " hi " << range.hi << " output " << r
                              << ": hardware " << hardware.value << (hardware.invalid ? " (invalid)" : "")
                              << ", software " << software.value << (software.invalid ? " (invalid)" : "");
        }
    }
    return counts;
}

// In four shards on as many threads: under a second on each of two cores
// in a release build, a few seconds under the sanitizers.
TYPED_TEST(RandomDraws, HundredMillionDrawsWithBoundsOfEveryExponent) {
    using S = TypeParam;
    constexpr int shards = 4;
    Counts counts[shards];
    std::vector<std::thread> threads;
    for (int i = 0; i < shards; ++i)
        threads.emplace_back([&counts, i] { counts[i] = compare_draws<S>(20261225 + static_cast<std::uint64_t>(i), DRAWS / shards); });
    for (std::thread& thread : threads) thread.join();
    Counts total;
    for (const Counts& c : counts) {
        total.draws += c.draws;
        total.invalid += c.invalid;
        total.differ += c.differ;
    }
    std::cout << total.draws << " draws compared, " << total.invalid << " of them invalid, " << total.differ
              << " different\n";
    EXPECT_GE(total.draws, DRAWS);
    EXPECT_EQ(total.differ, 0);
    // Non-finite bounds come up, but rarely.
    EXPECT_GT(total.invalid, 0);
    EXPECT_LT(total.invalid, total.draws / 100);
}

#else

TEST(RandomDraws, NeedsX87HardwareToCompareWith) {
    GTEST_SKIP() << "this processor has no x87 long double to compare the integer type with";
}

#endif

}  // namespace
}  // namespace nubo
