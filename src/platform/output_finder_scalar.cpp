#include "platform/output_finder.hpp"

#include <cassert>

namespace nubo {

OutputKeys output_keys(std::uint32_t multiplier, std::uint32_t increment, unsigned output_shift,
                       unsigned output_bits) {
    assert(output_bits >= 1 && output_shift + output_bits <= 32);
    OutputKeys keys{};
    keys.step_multiplier = multiplier;
    keys.step_increment = increment;
    keys.output_shift = output_shift;
    keys.output_bits = output_bits;
    // The map of k + 1 steps is the map of k steps followed by one more:
    // x -> (m * x + c) * multiplier + increment.
    std::uint32_t lane_multiplier = multiplier, lane_increment = increment;
    for (std::size_t k = 0; k < OUTPUT_BLOCK; ++k) {
        keys.lane_multipliers[k] = lane_multiplier;
        keys.lane_increments[k] = lane_increment;
        lane_multiplier *= multiplier;
        lane_increment = lane_increment * multiplier + increment;
    }
    keys.block_multiplier = keys.lane_multipliers[OUTPUT_BLOCK - 1];
    keys.block_increment = keys.lane_increments[OUTPUT_BLOCK - 1];
    return keys;
}

std::uint32_t find_outputs_scalar(const OutputKeys& keys, std::uint32_t state, std::size_t count,
                                  std::uint32_t* outputs) {
    // Shifted in 64 bits, so that a field of all 32 bits has its mask too.
    const auto mask = static_cast<std::uint32_t>((std::uint64_t{1} << keys.output_bits) - 1);
    for (std::size_t k = 0; k < count; ++k) {
        state = state * keys.step_multiplier + keys.step_increment;
        outputs[k] = (state >> keys.output_shift) & mask;
    }
    return state;
}

}  // namespace nubo
