// A random source primed to yield a chosen output next, so that draws can be
// tested output by output.
#pragma once

#include <cstdint>

#include "generator/random_source.hpp"

namespace nubo::testing {

// The inverse of the multiplier modulo 2^32, by Newton's iteration: each step
// doubles the number of correct low bits, and an odd a is its own inverse
// modulo 8.
constexpr std::uint32_t inverse_multiplier() {
    std::uint32_t x = RANDOM_MULTIPLIER;
    for (int i = 0; i < 5; ++i) x *= 2 - RANDOM_MULTIPLIER * x;
    return x;
}
static_assert(inverse_multiplier() * RANDOM_MULTIPLIER == 1);

// Returns a source whose next output is r (0 to 32767): the state one step
// before the state r << 16.
constexpr RandomSource source_yielding(int r) {
    const std::uint32_t next = static_cast<std::uint32_t>(r) << RANDOM_OUTPUT_SHIFT;
    return RandomSource{(next - RANDOM_INCREMENT) * inverse_multiplier()};
}

}  // namespace nubo::testing
