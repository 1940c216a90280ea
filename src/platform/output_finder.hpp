// The random source's outputs in bulk: a run of steps of a 32-bit affine
// map, each step's output a field of bits of the new state. The vector finder keeps
// OUTPUT_BLOCK consecutive states in lanes and moves each lane a whole
// block on at a time (output_lanes.hpp, compiled for every processor, and in
// AVX2 on x86-64 where the processor has it); a scalar loop gives the same
// integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nubo {

// The states the vector finder holds at once. Each lane's next state is
// OUTPUT_BLOCK steps on, one multiply away from its own state alone: the
// lanes' multiplies do not wait for each other, as a lane stepping from its
// neighbour would, and 32 lanes cover the latency of a multiply that a
// processor without a 32-bit lane multiply builds from several instructions.
inline constexpr std::size_t OUTPUT_BLOCK = 32;

// The step state -> state * step_multiplier + step_increment (mod 2^32),
// whose output is the output_bits bits of the new state from bit
// output_shift up, with the maps the vector finder takes from it: lane k's
// takes a state to the state k + 1 steps on, the block's OUTPUT_BLOCK steps
// on.
struct OutputKeys {
    std::uint32_t lane_multipliers[OUTPUT_BLOCK];
    std::uint32_t lane_increments[OUTPUT_BLOCK];
    std::uint32_t block_multiplier;
    std::uint32_t block_increment;
    std::uint32_t step_multiplier;
    std::uint32_t step_increment;
    unsigned output_shift;
    unsigned output_bits;
};

// Returns the keys of the step state -> state * multiplier + increment whose
// output is bits output_shift to output_shift + output_bits - 1 of the new
// state; requires 1 <= output_bits and output_shift + output_bits <= 32.
OutputKeys output_keys(std::uint32_t multiplier, std::uint32_t increment, unsigned output_shift,
                       unsigned output_bits);

// Returns whether the build has the vector finder: every build whose
// compiler has GCC's vector extension.
bool has_vector_output_finder();

// Writes the outputs of count steps from state, in order, to
// outputs[0..count) and returns the state after the last. With vector and
// has_vector_output_finder() the vector finder does it, else the scalar
// one; the integers are the same.
std::uint32_t find_outputs(const OutputKeys& keys, std::uint32_t state, std::size_t count, std::uint32_t* outputs,
                           bool vector);

// The scalar finder, which every build has: the definition the vector one
// is checked against, its stand-in for other compilers, and its end where
// count is not a whole number of blocks.
std::uint32_t find_outputs_scalar(const OutputKeys& keys, std::uint32_t state, std::size_t count,
                                  std::uint32_t* outputs);

}  // namespace nubo
