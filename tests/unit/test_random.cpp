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

}  // namespace
}  // namespace nubo
