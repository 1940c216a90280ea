#include "lines/copy_lines.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "generator/columns.hpp"
#include "generator/object_lines.hpp"
#include "platform/entry_finder.hpp"

namespace nubo {
namespace {

// The entry finder's keys for tables: the random source's step and output,
// and each column's table multiplier.
EntryKeys table_entry_keys(const TextTables& tables) {
    static_assert(QUANTITY_COUNT == ENTRY_COLUMNS);
    EntryRule rule{};
    rule.step_multiplier = RANDOM_MULTIPLIER;
    rule.step_increment = RANDOM_INCREMENT;
    rule.output_shift = RANDOM_OUTPUT_SHIFT;
    rule.output_bits = RANDOM_OUTPUT_BITS;
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) rule.column_multipliers[q] = tables.columns[q].multiplier;
    rule.entry_shift = RANDOM_OUTPUT_BITS;
    return entry_keys(rule);
}

// Objects whose entries are found at a time: small enough that the entries
// stay in the first-level cache and on a small stack (1.75 KiB), and a whole
// number of the vector finder's blocks.
constexpr std::size_t OBJECTS_PER_BATCH = 64;
static_assert(OBJECTS_PER_BATCH % MAX_ENTRY_LANES == 0);

// Copies entry of the table at slots to p and returns the end of its text.
// The whole slot is copied, whatever the entry's length, so that the copy is
// a fixed-size move; what lies beyond the entry is overwritten by the next
// one, and after the last it stays within the slot of room that
// lines_fitting keeps.
template <std::size_t SLOT>
inline char* copy_entry(char* p, const char* slots, std::uint32_t entry) {
    std::memcpy(p, slots + entry * SLOT, SLOT);
    return p + static_cast<unsigned char>(slots[LENGTH_OFFSET + entry]);
}

template <std::size_t SLOT>
char* write_tabulated_lines(const LinePlan& plan, RandomSource& source, std::int64_t count, char* p) {
    const EntryKeys keys = table_entry_keys(plan.tables);
    // Local copies: the text stores go through char pointers, which may
    // alias anything in memory, so fields read through the plan would be
    // loaded again after every copy.
    const char* slots[QUANTITY_COUNT];
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) slots[q] = plan.tables.columns[q].slots;
    std::uint32_t entries[OBJECTS_PER_BATCH * ENTRY_COLUMNS];
    std::uint32_t state = source.state;
    while (count > 0) {
        const auto objects = static_cast<std::size_t>(std::min<std::int64_t>(count, OBJECTS_PER_BATCH));
        state = find_entries(keys, state, objects, entries, plan.vector_entries);
        for (std::size_t i = 0; i < objects; ++i) {
            const std::uint32_t* object = entries + ENTRY_COLUMNS * i;
            for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) p = copy_entry<SLOT>(p, slots[q], object[q]);
        }
        count -= static_cast<std::int64_t>(objects);
    }
    source.state = state;
    return p;
}

}  // namespace

std::int64_t lines_fitting(const LinePlan& plan, std::size_t room) {
    const std::size_t slack = plan.tables.slot_size;
    return room < slack ? 0 : static_cast<std::int64_t>((room - slack) / plan.max_line);
}

char* write_object_lines(const LinePlan& plan, RandomSource& source, std::int64_t count, char* out) {
    switch (plan.tables.slot_size) {
        case SMALL_SLOT_SIZE: return write_tabulated_lines<SMALL_SLOT_SIZE>(plan, source, count, out);
        case LARGE_SLOT_SIZE: return write_tabulated_lines<LARGE_SLOT_SIZE>(plan, source, count, out);
        default: return write_drawn_lines(*plan.request, source, count, out);
    }
}

}  // namespace nubo
