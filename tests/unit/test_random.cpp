#include <gtest/gtest.h>
#include "generator/random_source.hpp"
TEST(Random, Seed0) { auto s = nubo::seed_random(0); EXPECT_EQ(nubo::next_random(s), 0); }
