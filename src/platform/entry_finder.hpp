// Finding the table entries of a run of objects: for every object, eight
// lanes of the same small integer map of one 32-bit state. The vector finder
// does the eight lanes at once on every processor (entry_lanes.hpp, in AVX2
// on x86-64 where the processor has it); a scalar loop gives the same
// integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nubo {

inline constexpr std::size_t ENTRY_LANES = 8;

// Lane l maps a state s to the entry
//   ((((s * jump_multipliers[l] + jump_increments[l]) >> output_shift) & output_mask)
//     * entry_multipliers[l]) >> entry_shift,
// all in 32-bit unsigned arithmetic (the product must stay below 2^32), and
// the next object's state is s * step_multiplier + step_increment.
struct EntryKeys {
    std::uint32_t jump_multipliers[ENTRY_LANES];
    std::uint32_t jump_increments[ENTRY_LANES];
    std::uint32_t entry_multipliers[ENTRY_LANES];
    std::uint32_t step_multiplier;
    std::uint32_t step_increment;
    unsigned output_shift;
    std::uint32_t output_mask;
    unsigned entry_shift;
};

// Returns whether the build has the vector finder: every build whose
// compiler has GCC's vector extension.
bool has_vector_entry_finder();

// Writes the entries of count objects, the first at state, to
// entries[ENTRY_LANES * i + l], and returns the state after the last. With
// vector and has_vector_entry_finder() the vector finder does it, else the
// scalar one; the integers are the same.
std::uint32_t find_entries(const EntryKeys& keys, std::uint32_t state, std::size_t count, std::uint32_t* entries,
                           bool vector);

// The scalar finder, which every build has: the definition the vector one
// is checked against, and its stand-in for other compilers.
std::uint32_t find_entries_scalar(const EntryKeys& keys, std::uint32_t state, std::size_t count,
                                  std::uint32_t* entries);

}  // namespace nubo
