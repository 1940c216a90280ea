// A small fast generator (SplitMix64) for the tests' many random cases,
// the same on every target, unlike the standard engines' distributions.
#pragma once

#include <cstdint>

namespace nubo::testing {

struct Random64 {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Returns a number in 0 to n - 1; n >= 1.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((next() >> 32) * n >> 32); }
};

}  // namespace nubo::testing
