#include "generator/text_table.hpp"

#include <algorithm>
#include <cstring>

#include "generator/columns.hpp"
#include "generator/draw.hpp"

namespace nubo {
namespace {

// Room for every column to have a table of its own with one entry per
// output. Static so that nothing is allocated; pages that no table touches
// never become resident.
alignas(64) char slot_storage[QUANTITY_COUNT][RANDOM_OUTPUTS * LARGE_SLOT_SIZE];
std::uint8_t length_storage[QUANTITY_COUNT][RANDOM_OUTPUTS];

// Two columns can share a table when the same value gives the same piece.
bool same_piece_format(std::size_t p, std::size_t q) {
    const auto next_before = [](std::size_t c) {
        return c + 1 < QUANTITY_COUNT ? COLUMN_FORMATS[c + 1].before : LINE_END;
    };
    return COLUMN_FORMATS[p].notation == COLUMN_FORMATS[q].notation &&
           COLUMN_FORMATS[p].after == COLUMN_FORMATS[q].after && next_before(p) == next_before(q);
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_range(QuantityRange a, QuantityRange b) { return same_bits(a.lo, b.lo) && same_bits(a.hi, b.hi); }

// Returns the earliest column that can lend column q its table (q itself when
// none can).
std::size_t table_owner(const RunRequest& request, std::size_t q) {
    for (std::size_t p = 0; p < q; ++p)
        if (same_piece_format(p, q) && same_range(request.ranges[p], request.ranges[q])) return p;
    return q;
}

// Returns the number of entries of column q's table: one per grid point when
// the grid index follows exactly from the output, else one per output.
std::uint32_t entry_count(QuantityRange range) {
    const std::uint32_t points = exact_grid_points(range);
    return points != 0 ? points : RANDOM_OUTPUTS;
}

// Fills entries first to last - 1 of column q's table with slots of
// slot_size bytes, and returns the longest, or 0 when one does not fit.
std::size_t fill_entries(std::size_t q, QuantityRange range, std::size_t slot_size, std::uint32_t first,
                         std::uint32_t last) {
    const std::uint32_t points = exact_grid_points(range);
    char* slots = slot_storage[q];
    std::uint8_t* lengths = length_storage[q];
    std::size_t longest = 0;
    double previous = 0.0;
    for (std::uint32_t e = first; e < last; ++e) {
        const double value = points != 0 ? grid_point(range, e) : draw_from_output(static_cast<int>(e), range);
        char* slot = slots + e * slot_size;
        // Outputs next to one another mostly share a grid point: copy the
        // text rather than format it again.
        if (e > first && std::memcmp(&value, &previous, sizeof value) == 0) {
            std::memcpy(slot, slot - slot_size, slot_size);
            lengths[e] = lengths[e - 1];
            continue;
        }
        char piece[MAX_COLUMN_CHARS];
        const std::size_t length = write_column_piece(q, value, piece);
        if (length > slot_size) return 0;
        std::memcpy(slot, piece, slot_size);
        lengths[e] = static_cast<std::uint8_t>(length);
        longest = std::max(longest, length);
        previous = value;
    }
    return longest;
}

}  // namespace

bool build_text_tables(const RunRequest& request, std::int64_t count, TextTables& tables) {
    tables.slot_size = 0;
    std::size_t owners[QUANTITY_COUNT];
    std::int64_t entries = 0;
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        owners[q] = table_owner(request, q);
        if (owners[q] == q) entries += entry_count(request.ranges[q]);
    }
    // An entry costs less than half of what a value drawn and formatted
    // directly costs, so the tables pay once the values reach half of the
    // entries.
    constexpr auto values_per_entry_share = static_cast<std::int64_t>(2 * QUANTITY_COUNT);
    if (count < (entries + values_per_entry_share - 1) / values_per_entry_share) return false;

    std::size_t longest[QUANTITY_COUNT];
    // Most texts fit small slots, which halve the memory the copies touch;
    // one that does not sends every table to large slots.
    for (const std::size_t slot_size : {SMALL_SLOT_SIZE, LARGE_SLOT_SIZE}) {
        tables.slot_size = slot_size;
        for (std::size_t q = 0; q < QUANTITY_COUNT && tables.slot_size != 0; ++q) {
            longest[q] = owners[q] == q ? fill_entries(q, request.ranges[q], slot_size, 0, entry_count(request.ranges[q]))
                                        : longest[owners[q]];
            if (longest[q] == 0) tables.slot_size = 0;
        }
        if (tables.slot_size != 0) break;
    }
    if (tables.slot_size == 0) return false;
    tables.max_line = 0;
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        const std::size_t owner = owners[q];
        tables.columns[q] = {slot_storage[owner], length_storage[owner], entry_count(request.ranges[q])};
        tables.max_line += longest[q];
    }
    return true;
}

}  // namespace nubo
