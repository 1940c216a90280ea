// The 15-bit random source: a 32-bit linear congruential generator.
#pragma once

#include <cstdint>

#include "nubo/random_output.hpp"

namespace nubo {

// The generator's whole state. The run keeps one, seeded once.
struct RandomSource {
    std::uint32_t state;
};

// state' = state * RANDOM_MULTIPLIER + RANDOM_INCREMENT (mod 2^32). The
// multiplier is 1 mod 4 and the increment odd, so the state runs through all
// 2^32 values before it repeats.
inline constexpr std::uint32_t RANDOM_MULTIPLIER = 22695477;  // 0x015A4E35
inline constexpr std::uint32_t RANDOM_INCREMENT = 1;
// The output is bits 16 to 30 of the new state: the low bits of an LCG with a
// power-of-two modulus have short periods, and bit 31 is dropped to keep the
// output within 15 bits.
inline constexpr int RANDOM_OUTPUT_SHIFT = 16;
inline constexpr std::uint32_t RANDOM_OUTPUT_MASK = RANDOM_OUTPUTS - 1;

// Returns the output that the step to state gives: bits 16..30 of it.
constexpr int random_output(std::uint32_t state) {
    return static_cast<int>((state >> RANDOM_OUTPUT_SHIFT) & RANDOM_OUTPUT_MASK);
}

// Returns a source whose state is seed with the upper 16 bits zero.
constexpr RandomSource seed_random(std::uint16_t seed) { return RandomSource{seed}; }

// Steps the state and returns bits 16..30 of the new state, 0 to 32767.
constexpr int next_random(RandomSource& source) {
    source.state = source.state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
    return random_output(source.state);
}

// The affine map that n steps make of the state: state -> multiplier * state
// + increment (mod 2^32). Composing maps lets a block of the sequence start
// anywhere without stepping through everything before it.
struct RandomJump {
    std::uint32_t multiplier;
    std::uint32_t increment;
};

// Returns the state that jump makes of state.
constexpr std::uint32_t apply_jump(RandomJump jump, std::uint32_t state) {
    return jump.multiplier * state + jump.increment;
}

// Returns the map of first followed by then.
constexpr RandomJump then_jump(RandomJump first, RandomJump then) {
    return {first.multiplier * then.multiplier, apply_jump(then, first.increment)};
}

// Returns the map of steps steps, in O(log steps) compositions.
constexpr RandomJump random_jump(std::uint64_t steps) {
    RandomJump total{1, 0};
    RandomJump power{RANDOM_MULTIPLIER, RANDOM_INCREMENT};  // the map of 2^i steps
    for (; steps != 0; steps >>= 1) {
        if (steps & 1) total = then_jump(total, power);
        power = then_jump(power, power);
    }
    return total;
}

}  // namespace nubo
