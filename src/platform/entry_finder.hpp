// Finding the table entries of a run of objects: an object's entries are
// those of the outputs of the random source's next ENTRY_COLUMNS steps, one
// for each column. The vector finder keeps the states of consecutive steps
// in lanes, each lane a whole block of steps on from the last (entry_lanes.hpp,
// compiled for every processor, and in AVX2 on x86-64 where the processor
// has it); a scalar loop gives the same integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nubo {

// The columns of an object, each with its own entry multiplier.
inline constexpr std::size_t ENTRY_COLUMNS = 7;

// The most lanes of a vector finder (AVX2's eight), and its largest block:
// as many objects as a vector has lanes, so that every vector of the block
// holds the same columns in the same lanes, block after block.
inline constexpr std::size_t MAX_ENTRY_LANES = 8;
inline constexpr std::size_t MAX_ENTRY_BLOCK = ENTRY_COLUMNS * MAX_ENTRY_LANES;

// What the entries are. A step takes the state to state * step_multiplier
// + step_increment (mod 2^32); its output is the output_bits bits of the
// new state from bit output_shift up; column q's entry of an output r is
// (r * column_multipliers[q]) >> entry_shift, in 32-bit unsigned arithmetic
// (the product must stay below 2^32).
struct EntryRule {
    std::uint32_t step_multiplier;
    std::uint32_t step_increment;
    unsigned output_shift;
    unsigned output_bits;
    std::uint32_t column_multipliers[ENTRY_COLUMNS];
    unsigned entry_shift;
};

// The rule, with what the vector finder takes from it: the multiplier of
// step k + 1's column, that of column k mod ENTRY_COLUMNS, for every step of
// a block; and whether an entry is the top half of a product of 16-bit
// halves (output_bits <= 16, every column multiplier below 2^16 and
// entry_shift = output_bits, as in the tables' rule),
// which a processor without a 32-bit lane multiply finds in its 16-bit one.
// Small, since it lives on the stack of the loop that copies.
struct EntryKeys {
    EntryRule rule;
    std::uint32_t lane_column_multipliers[MAX_ENTRY_BLOCK];
    bool half_products;
};

// Returns the keys of rule; requires 1 <= rule.output_bits and
// rule.output_shift + rule.output_bits <= 32.
EntryKeys entry_keys(const EntryRule& rule);

// Returns whether the build has the vector finder: every build whose
// compiler has GCC's vector extension.
bool has_vector_entry_finder();

// Writes the entries of count objects, the first at state, to
// entries[ENTRY_COLUMNS * i + q], and returns the state after the last. With
// vector and has_vector_entry_finder() the vector finder does it, else the
// scalar one; the integers are the same.
std::uint32_t find_entries(const EntryKeys& keys, std::uint32_t state, std::size_t count, std::uint32_t* entries,
                           bool vector);

// The vector finder at the build's base instruction set, wherever the
// processor has a wider one that find_entries would take instead (AVX2,
// NEON on armhf), so that the tests run both; with no vector finder, the
// scalar one.
std::uint32_t find_entries_at_base(const EntryKeys& keys, std::uint32_t state, std::size_t count,
                                   std::uint32_t* entries);

// The scalar finder, which every build has: the definition the vector one
// is checked against, its stand-in for other compilers, and its end where
// count is not a whole number of blocks.
std::uint32_t find_entries_scalar(const EntryKeys& keys, std::uint32_t state, std::size_t count,
                                  std::uint32_t* entries);

}  // namespace nubo
