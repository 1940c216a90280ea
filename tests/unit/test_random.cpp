#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "generator/random_source.hpp"

namespace nubo {
namespace {

std::vector<int> first_outputs(std::uint16_t seed, int n) {
    RandomSource source = seed_random(seed);
    std::vector<int> outputs;
    for (int i = 0; i < n; ++i) outputs.push_back(next_random(source));
    return outputs;
}

TEST(Random, KnownSequences) {
    struct Case {
        std::uint16_t seed;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, {0, 346, 130, 10982, 1090, 11656, 7117, 17595}},
        // Seed 1 is the state after seed 0's first step.
        {1, {346, 130, 10982, 1090, 11656, 7117, 17595}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(first_outputs(c.seed, static_cast<int>(c.expected.size())), c.expected);
    }
}

// A jump of n steps lands where n single steps do, whatever the state.
TEST(Random, JumpMatchesSteppingOneByOne) {
    const std::uint64_t step_counts[] = {0, 1, 2, 7, 8, 1000, 65537, 1872 * 7};
    for (const std::uint32_t start : {0U, 1U, 0xDEADBEEFU, 0xFFFFFFFFU}) {
        for (const std::uint64_t n : step_counts) {
            SCOPED_TRACE(testing::Message() << "state " << start << ", " << n << " steps");
            RandomSource stepped{start};
            for (std::uint64_t i = 0; i < n; ++i) next_random(stepped);
            EXPECT_EQ(apply_jump(random_jump(n), start), stepped.state);
        }
    }
}

// The period is 2^32: jumps that differ by whole periods, as the step counts
// of saturated runs do once they wrap, land on the same state.
TEST(Random, JumpsAWholePeriodApartAgree) {
    constexpr std::uint64_t PERIOD = std::uint64_t{1} << 32;
    EXPECT_EQ(apply_jump(random_jump(PERIOD), 12345U), 12345U);
    for (const std::uint64_t n : {std::uint64_t{5}, std::uint64_t{123456789}}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(apply_jump(random_jump(n + 7 * PERIOD), 99U), apply_jump(random_jump(n), 99U));
        EXPECT_EQ(apply_jump(random_jump(n + (UINT64_MAX - PERIOD + 1)), 99U), apply_jump(random_jump(n), 99U));
    }
}

}  // namespace
}  // namespace nubo
