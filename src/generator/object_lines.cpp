#include "generator/object_lines.hpp"

#include <array>
#include <algorithm>
#include <cstring>

#include <immintrin.h>

#include "generator/columns.hpp"
#include "generator/draw.hpp"

namespace nubo {
namespace {

// OBJECT_JUMPS[q] takes the state before an object to the state that gives
// its column q, so the seven states of an object come from one state in
// parallel rather than one after another.
constexpr std::array<RandomJump, QUANTITY_COUNT> object_jumps() {
    std::array<RandomJump, QUANTITY_COUNT> jumps{};
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) jumps[q] = random_jump(q + 1);
    return jumps;
}

constexpr std::array<RandomJump, QUANTITY_COUNT> OBJECT_JUMPS = object_jumps();

char* write_direct_lines(const RunRequest& request, RandomSource& source, std::int64_t count, char* p) {
    for (std::int64_t i = 0; i < count; ++i)
        for (std::size_t q = 0; q < QUANTITY_COUNT; ++q)
            p += write_column_piece(q, draw_in_range(source, request.ranges[q]), p);
    return p;
}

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
char* write_tabulated_lines(const TextTables& tables, RandomSource& source, std::int64_t count, char* p) {
    // Local copies: the text stores go through char pointers, which may
    // alias anything in memory, so fields read through tables would be
    // loaded again after every copy.
    const char* slots[QUANTITY_COUNT];
    std::uint32_t multipliers[QUANTITY_COUNT];
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        slots[q] = tables.columns[q].slots;
        multipliers[q] = tables.columns[q].multiplier;
    }
    std::uint32_t state = source.state;
    for (std::int64_t i = 0; i < count; ++i) {
        for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
            const auto r = static_cast<std::uint32_t>(random_output(apply_jump(OBJECT_JUMPS[q], state)));
            p = copy_entry<SLOT>(p, slots[q], (r * multipliers[q]) >> RANDOM_OUTPUT_BITS);
        }
        state = apply_jump(OBJECT_JUMPS[QUANTITY_COUNT - 1], state);
    }
    source.state = state;
    return p;
}

// The same loop with the seven entries of an object found at once: eight
// lanes of state * A_q + C_q, output bits, times the multiplier, shifted.
// Lane 7 repeats lane 6.
template <std::size_t SLOT>
__attribute__((target("avx2"))) char* write_tabulated_lines_avx2(const TextTables& tables, RandomSource& source,
                                                                 std::int64_t count, char* p) {
    const char* slots[QUANTITY_COUNT];
    alignas(32) std::uint32_t jump_multipliers[8];
    alignas(32) std::uint32_t jump_increments[8];
    alignas(32) std::uint32_t multipliers[8];
    for (std::size_t lane = 0; lane < 8; ++lane) {
        const std::size_t q = std::min(lane, QUANTITY_COUNT - 1);
        jump_multipliers[lane] = OBJECT_JUMPS[q].multiplier;
        jump_increments[lane] = OBJECT_JUMPS[q].increment;
        multipliers[lane] = tables.columns[q].multiplier;
        if (lane < QUANTITY_COUNT) slots[lane] = tables.columns[lane].slots;
    }
    const __m256i jump_multiplier = _mm256_load_si256(reinterpret_cast<const __m256i*>(jump_multipliers));
    const __m256i jump_increment = _mm256_load_si256(reinterpret_cast<const __m256i*>(jump_increments));
    const __m256i multiplier = _mm256_load_si256(reinterpret_cast<const __m256i*>(multipliers));
    const __m256i output_mask = _mm256_set1_epi32(static_cast<int>(RANDOM_OUTPUT_MASK));
    std::uint32_t state = source.state;
    alignas(32) std::uint32_t entries[8];
    for (std::int64_t i = 0; i < count; ++i) {
        const __m256i states =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(state)), jump_multiplier), jump_increment);
        const __m256i outputs = _mm256_and_si256(_mm256_srli_epi32(states, RANDOM_OUTPUT_SHIFT), output_mask);
        const __m256i found = _mm256_srli_epi32(_mm256_mullo_epi32(outputs, multiplier), RANDOM_OUTPUT_BITS);
        _mm256_store_si256(reinterpret_cast<__m256i*>(entries), found);
        for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) p = copy_entry<SLOT>(p, slots[q], entries[q]);
        state = apply_jump(OBJECT_JUMPS[QUANTITY_COUNT - 1], state);
    }
    source.state = state;
    return p;
}

template <std::size_t SLOT>
char* write_tabulated_lines_as_planned(const LinePlan& plan, RandomSource& source, std::int64_t count, char* out) {
    return plan.vector_entries ? write_tabulated_lines_avx2<SLOT>(plan.tables, source, count, out)
                               : write_tabulated_lines<SLOT>(plan.tables, source, count, out);
}

}  // namespace

bool has_vector_entries() { return __builtin_cpu_supports("avx2"); }

LinePlan direct_plan(const RunRequest& request) { return LinePlan{&request, {}, MAX_LINE_CHARS}; }

LinePlan plan_lines(const RunRequest& request, std::int64_t count, int threads) {
    LinePlan plan = direct_plan(request);
    if (build_text_tables(request, count, threads, plan.tables)) plan.max_line = plan.tables.max_line;
    return plan;
}

std::int64_t lines_fitting(const LinePlan& plan, std::size_t room) {
    const std::size_t slack = plan.tables.slot_size;
    return room < slack ? 0 : static_cast<std::int64_t>((room - slack) / plan.max_line);
}

char* write_object_lines(const LinePlan& plan, RandomSource& source, std::int64_t count, char* out) {
    switch (plan.tables.slot_size) {
        case SMALL_SLOT_SIZE: return write_tabulated_lines_as_planned<SMALL_SLOT_SIZE>(plan, source, count, out);
        case LARGE_SLOT_SIZE: return write_tabulated_lines_as_planned<LARGE_SLOT_SIZE>(plan, source, count, out);
        default: return write_direct_lines(*plan.request, source, count, out);
    }
}

}  // namespace nubo
