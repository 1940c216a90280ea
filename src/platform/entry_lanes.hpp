// The entry finder's eight lanes, written once in the vector extension of
// GCC and Clang, for every processor: the compiler turns each operation into
// one instruction on 256-bit integer vectors (AVX2), two on 128-bit ones
// (SSE2, NEON, VSX), and a lane at a time where there are none.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/entry_finder.hpp"

namespace nubo {

#if defined(__GNUC__)
inline constexpr bool HAS_ENTRY_LANES = true;

using EntryLanes = std::uint32_t __attribute__((vector_size(ENTRY_LANES * sizeof(std::uint32_t))));

// find_entries_scalar's integers, eight lanes at a time. Inlined into each
// caller, so that a caller compiled for a wider instruction set (AVX2 on
// x86-64) gets it in those instructions.
[[gnu::always_inline]] inline std::uint32_t find_entries_in_lanes(const EntryKeys& keys, std::uint32_t state,
                                                                  std::size_t count, std::uint32_t* entries) {
    // Copied in, since the keys' arrays need not be aligned as a vector is.
    EntryLanes jump_multipliers, jump_increments, entry_multipliers;
    std::memcpy(&jump_multipliers, keys.jump_multipliers, sizeof jump_multipliers);
    std::memcpy(&jump_increments, keys.jump_increments, sizeof jump_increments);
    std::memcpy(&entry_multipliers, keys.entry_multipliers, sizeof entry_multipliers);
    // Local copies: the entries are stored through a pointer that could
    // alias the keys, which would otherwise be loaded again for every object.
    const unsigned output_shift = keys.output_shift, entry_shift = keys.entry_shift;
    const std::uint32_t output_mask = keys.output_mask;
    const std::uint32_t step_multiplier = keys.step_multiplier, step_increment = keys.step_increment;
    for (std::size_t i = 0; i < count; ++i) {
        // Every lane's state from the object's one: a scalar operand is
        // taken in every lane.
        const EntryLanes states = jump_multipliers * state + jump_increments;
        const EntryLanes outputs = (states >> output_shift) & output_mask;
        const EntryLanes found = (outputs * entry_multipliers) >> entry_shift;
        std::memcpy(entries + ENTRY_LANES * i, &found, sizeof found);
        state = state * step_multiplier + step_increment;
    }
    return state;
}
#else
// A compiler without the extension takes the scalar loop.
inline constexpr bool HAS_ENTRY_LANES = false;

inline std::uint32_t find_entries_in_lanes(const EntryKeys& keys, std::uint32_t state, std::size_t count,
                                           std::uint32_t* entries) {
    return find_entries_scalar(keys, state, count, entries);
}
#endif

}  // namespace nubo
