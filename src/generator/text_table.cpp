#include "generator/text_table.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

#include "generator/columns.hpp"
#include "generator/draw.hpp"
#include "generator/worker_threads.hpp"

namespace nubo {
namespace {

// Room for every column to have a table of its own with one entry per
// output. Static so that nothing is allocated; pages that no table touches
// never become resident.
alignas(64) char slot_storage[QUANTITY_COUNT][LENGTH_OFFSET + RANDOM_OUTPUTS];

// Two columns can share a table when the same value gives the same piece.
bool same_piece_format(std::size_t p, std::size_t q) {
    return COLUMN_FORMATS[p].notation == COLUMN_FORMATS[q].notation &&
           COLUMN_FORMATS[p].after == COLUMN_FORMATS[q].after && next_head(p) == next_head(q);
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

// What fill_entries returns when an entry does not fit its slot.
constexpr std::size_t DOES_NOT_FIT = SIZE_MAX;

// Fills entries first to last - 1 of column q's table with slots of
// slot_size bytes, and returns the longest (0 for no entries), or
// DOES_NOT_FIT.
std::size_t fill_entries(std::size_t q, QuantityRange range, std::size_t slot_size, std::uint32_t first,
                         std::uint32_t last) {
    const std::uint32_t points = exact_grid_points(range);
    char* slots = slot_storage[q];
    char* lengths = slot_storage[q] + LENGTH_OFFSET;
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
        if (length > slot_size) return DOES_NOT_FIT;
        std::memcpy(slot, piece, slot_size);
        lengths[e] = static_cast<char>(length);
        longest = std::max(longest, length);
        previous = value;
    }
    return longest;
}

// The tables' entries are shared out in this many parts at most, one to a
// thread.
constexpr int MAX_FILL_PARTS = 8;

struct FillJob {
    const RunRequest* request;
    const std::size_t* owners;
    std::size_t slot_size;
    int parts;
    std::size_t longest[MAX_FILL_PARTS][QUANTITY_COUNT];  // by part, DOES_NOT_FIT on failure
};

// Fills part `part` of the entries of every table its column owns.
void fill_part(FillJob& job, int part) {
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        if (job.owners[q] != q) continue;
        const std::uint64_t entries = entry_count(job.request->ranges[q]);
        const auto first = static_cast<std::uint32_t>(entries * static_cast<std::uint64_t>(part) / static_cast<std::uint64_t>(job.parts));
        const auto last = static_cast<std::uint32_t>(entries * static_cast<std::uint64_t>(part + 1) / static_cast<std::uint64_t>(job.parts));
        job.longest[part][q] = fill_entries(q, job.request->ranges[q], job.slot_size, first, last);
    }
}

// Fills every owned table with slots of slot_size bytes, with up to threads
// threads, and sets longest[q] for the owners: their longest entry, or
// DOES_NOT_FIT.
void fill_tables(const RunRequest& request, const std::size_t* owners, std::size_t slot_size, int threads,
                 std::size_t* longest) {
    FillJob job{&request, owners, slot_size, std::clamp(threads, 1, MAX_FILL_PARTS), {}};
    std::thread helpers[MAX_FILL_PARTS];
    const int started = start_threads(helpers, 1, job.parts, [&job](int part) { fill_part(job, part); });
    // Parts whose thread could not be started are filled here.
    for (int part = 0; part < job.parts; ++part)
        if (part == 0 || part >= started) fill_part(job, part);
    for (int part = 1; part < started; ++part) helpers[part].join();
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        if (owners[q] != q) continue;
        longest[q] = 0;
        for (int part = 0; part < job.parts; ++part) longest[q] = std::max(longest[q], job.longest[part][q]);
    }
}

}  // namespace

bool build_text_tables(const RunRequest& request, std::int64_t count, int threads, TextTables& tables) {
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
        fill_tables(request, owners, slot_size, threads, longest);
        tables.slot_size = slot_size;
        for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
            longest[q] = longest[owners[q]];
            if (longest[q] == DOES_NOT_FIT) tables.slot_size = 0;
        }
        if (tables.slot_size != 0) break;
    }
    if (tables.slot_size == 0) return false;
    tables.max_line = 0;
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        const std::size_t owner = owners[q];
        tables.columns[q] = {slot_storage[owner], entry_count(request.ranges[q])};
        tables.max_line += longest[q];
    }
    return true;
}

}  // namespace nubo
