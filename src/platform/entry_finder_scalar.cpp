#include "platform/entry_finder.hpp"

#include <cassert>
#include <cstring>

namespace nubo {

EntryKeys entry_keys(const EntryRule& rule) {
    assert(rule.output_bits >= 1 && rule.output_shift + rule.output_bits <= 32);
    // The copy loop makes keys for every buffer of lines it fills: the
    // columns' multipliers are copied whole, a block's objects at a time,
    // rather than lane by lane with a remainder each.
    static_assert(MAX_ENTRY_BLOCK % ENTRY_COLUMNS == 0);
    EntryKeys keys;
    keys.rule = rule;
    for (std::size_t k = 0; k < MAX_ENTRY_BLOCK; k += ENTRY_COLUMNS)
        std::memcpy(keys.lane_column_multipliers + k, rule.column_multipliers, sizeof rule.column_multipliers);
    constexpr unsigned HALF_BITS = 16;
    keys.half_products = rule.output_bits <= HALF_BITS && rule.entry_shift == rule.output_bits;
    for (const std::uint32_t multiplier : rule.column_multipliers)
        keys.half_products = keys.half_products && multiplier >> HALF_BITS == 0;
    return keys;
}

std::uint32_t find_entries_scalar(const EntryKeys& keys, std::uint32_t state, std::size_t count,
                                  std::uint32_t* entries) {
    const EntryRule& rule = keys.rule;
    // Shifted in 64 bits, so that a field of all 32 bits has its mask too.
    const auto mask = static_cast<std::uint32_t>((std::uint64_t{1} << rule.output_bits) - 1);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t q = 0; q < ENTRY_COLUMNS; ++q) {
            state = state * rule.step_multiplier + rule.step_increment;
            const std::uint32_t output = (state >> rule.output_shift) & mask;
            entries[ENTRY_COLUMNS * i + q] = (output * rule.column_multipliers[q]) >> rule.entry_shift;
        }
    }
    return state;
}

}  // namespace nubo
