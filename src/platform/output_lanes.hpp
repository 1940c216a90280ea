// The output finder's lanes, written once in the vector extension of GCC
// and Clang, for every processor: the compiler turns each operation into
// instructions on the processor's integer vectors, and into a lane at a time
// where there are none.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/output_finder.hpp"

namespace nubo {

#if defined(__GNUC__)
inline constexpr bool HAS_OUTPUT_LANES = true;

// Four lanes fill the 128-bit vectors that every processor with vectors has
// (SSE2, NEON, VSX); eight fill AVX2's. Wider vectors than the processor's
// would be kept in memory between the steps by GCC.
using OutputLanes4 = std::uint32_t __attribute__((vector_size(4 * sizeof(std::uint32_t))));
using OutputLanes8 = std::uint32_t __attribute__((vector_size(8 * sizeof(std::uint32_t))));

// find_outputs_scalar's integers, a block at a time, in vectors of Lanes:
// vector j holds the states of the block's outputs j * width to
// (j + 1) * width - 1. Inlined into each caller, so that a caller compiled
// for a wider instruction set (AVX2 on x86-64) gets it in those
// instructions.
template <class Lanes>
[[gnu::always_inline]] inline std::uint32_t find_outputs_in_lanes(const OutputKeys& keys, std::uint32_t state,
                                                                  std::size_t count, std::uint32_t* outputs) {
    constexpr std::size_t width = sizeof(Lanes) / sizeof(std::uint32_t);
    constexpr std::size_t vectors = OUTPUT_BLOCK / width;
    static_assert(vectors * width == OUTPUT_BLOCK);
    const std::size_t blocks = count / OUTPUT_BLOCK;
    if (blocks > 0) {
        // The lanes hold each state shifted left until its field's top bit
        // is the word's: the map's step commutes with the shift (the
        // increment shifted alike), the bits shifted out are above the
        // field, and the field is then one shift right with no mask.
        const unsigned lift = 32 - keys.output_shift - keys.output_bits;
        const unsigned field_shift = 32 - keys.output_bits;
        // Unrolled, so that the states stay in registers rather than in an
        // array in memory.
        Lanes states[vectors];
#pragma GCC unroll 16
        for (std::size_t j = 0; j < vectors; ++j) {
            // Copied in, since the keys' arrays need not be aligned as a
            // vector is; a scalar operand is taken in every lane.
            Lanes multipliers, increments;
            std::memcpy(&multipliers, keys.lane_multipliers + width * j, sizeof multipliers);
            std::memcpy(&increments, keys.lane_increments + width * j, sizeof increments);
            states[j] = multipliers * (state << lift) + (increments << lift);
        }
        // Local copies: the outputs are stored through a pointer that could
        // alias the keys, which would otherwise be loaded again every block.
        const std::uint32_t block_multiplier = keys.block_multiplier, block_increment = keys.block_increment;
        const std::uint32_t lifted_increment = block_increment << lift;
        for (std::size_t b = 0; b < blocks; ++b) {
            std::uint32_t* block = outputs + OUTPUT_BLOCK * b;
#pragma GCC unroll 16
            for (std::size_t j = 0; j < vectors; ++j) {
                const Lanes found = states[j] >> field_shift;
                std::memcpy(block + width * j, &found, sizeof found);
                states[j] = states[j] * block_multiplier + lifted_increment;
            }
            // The state before the next block, as its lanes were found from
            // it, for the steps after the last whole block.
            state = state * block_multiplier + block_increment;
        }
    }
    return find_outputs_scalar(keys, state, count - OUTPUT_BLOCK * blocks, outputs + OUTPUT_BLOCK * blocks);
}
#else
// A compiler without the extension takes the scalar loop.
inline constexpr bool HAS_OUTPUT_LANES = false;

struct OutputLanes4 {};

template <class>
inline std::uint32_t find_outputs_in_lanes(const OutputKeys& keys, std::uint32_t state, std::size_t count,
                                           std::uint32_t* outputs) {
    return find_outputs_scalar(keys, state, count, outputs);
}
#endif

}  // namespace nubo
