// The 15-bit random source: a 32-bit linear congruential generator.
#pragma once

#include <cstdint>

namespace nubo {

// One past the largest output, so that output / RANDOM_DIVISOR lies in [0, 1).
inline constexpr long double RANDOM_DIVISOR = 32768.0L;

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
inline constexpr std::uint32_t RANDOM_OUTPUT_MASK = 0x7FFF;

// Returns a source whose state is seed with the upper 16 bits zero.
constexpr RandomSource seed_random(std::uint16_t seed) { return RandomSource{seed}; }

// Steps the state and returns bits 16..30 of the new state, 0 to 32767.
constexpr int next_random(RandomSource& source) {
    source.state = source.state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
    return static_cast<int>((source.state >> RANDOM_OUTPUT_SHIFT) & RANDOM_OUTPUT_MASK);
}

}  // namespace nubo
