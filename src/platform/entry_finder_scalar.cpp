/*
 * Turns each object's state into eight table entries with plain integer arithmetic, one lane at a
 * time.
 */
#include "platform/entry_finder.hpp"

namespace nubo {

std::uint32_t find_entries_scalar(const EntryKeys& keys, std::uint32_t state, std::size_t count,
                                  std::uint32_t* entries) {
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t l = 0; l < ENTRY_LANES; ++l) {
            const std::uint32_t lane_state = state * keys.jump_multipliers[l] + keys.jump_increments[l];
            const std::uint32_t output = (lane_state >> keys.output_shift) & keys.output_mask;
            entries[ENTRY_LANES * i + l] = (output * keys.entry_multipliers[l]) >> keys.entry_shift;
        }
        // All lanes read the same state, so it steps only after them; a count of 0 returns it
        // unchanged.
        state = state * keys.step_multiplier + keys.step_increment;
    }
    return state;
}

}  // namespace nubo
