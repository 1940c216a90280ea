#include "lines/copy_lines.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "generator/columns.hpp"
#include "generator/object_lines.hpp"
#include "platform/output_finder.hpp"

namespace nubo {
namespace {

// Objects whose outputs are found at a time: small enough that the outputs
// stay in the first-level cache and on a small stack (1.75 KiB), and a whole
// number of the vector finder's blocks.
constexpr std::size_t OBJECTS_PER_BATCH = 64;
constexpr std::size_t OUTPUTS_PER_BATCH = OBJECTS_PER_BATCH * QUANTITY_COUNT;
static_assert(OUTPUTS_PER_BATCH % OUTPUT_BLOCK == 0);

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
    const OutputKeys keys = output_keys(RANDOM_MULTIPLIER, RANDOM_INCREMENT, RANDOM_OUTPUT_SHIFT, RANDOM_OUTPUT_BITS);
    // Local copies: the text stores go through char pointers, which may
    // alias anything in memory, so fields read through the plan would be
    // loaded again after every copy.
    const char* slots[QUANTITY_COUNT];
    std::uint32_t multipliers[QUANTITY_COUNT];
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        slots[q] = plan.tables.columns[q].slots;
        multipliers[q] = plan.tables.columns[q].multiplier;
    }
    std::uint32_t outputs[OUTPUTS_PER_BATCH];
    std::uint32_t state = source.state;
    while (count > 0) {
        const auto objects = static_cast<std::size_t>(std::min<std::int64_t>(count, OBJECTS_PER_BATCH));
        state = find_outputs(keys, state, QUANTITY_COUNT * objects, outputs, plan.vector_outputs);
        // Each output's entry is found here, by a scalar multiply beside the
        // copy's loads and stores, rather than in the finder's lanes: where
        // the processor has no 32-bit lane multiply (x86-64's base
        // instruction set) each lane multiply takes six instructions.
        for (std::size_t i = 0; i < objects; ++i) {
            const std::uint32_t* object = outputs + QUANTITY_COUNT * i;
            for (std::size_t q = 0; q < QUANTITY_COUNT; ++q)
                p = copy_entry<SLOT>(p, slots[q], (object[q] * multipliers[q]) >> RANDOM_OUTPUT_BITS);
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
