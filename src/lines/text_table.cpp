#include "lines/text_table.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "generator/columns.hpp"
#include "generator/draw.hpp"
#include "platform/threads.hpp"

namespace nubo {
namespace {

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

// Returns the number of entries of a table for range: one per grid point when
// the grid index follows exactly from the output, else one per output.
std::uint32_t entry_count(QuantityRange range) {
    const std::uint32_t points = exact_grid_points(range);
    return points != 0 ? points : RANDOM_OUTPUTS;
}

// What fill_entries returns when an entry does not fit its slot.
constexpr std::size_t DOES_NOT_FIT = SIZE_MAX;

// Fills entries first to last - 1 of column q's table at table with slots of
// slot_size bytes, and returns the longest (0 for no entries), or
// DOES_NOT_FIT.
std::size_t fill_entries(std::size_t q, QuantityRange range, std::size_t slot_size, char* table, std::uint32_t first,
                         std::uint32_t last) {
    const std::uint32_t points = exact_grid_points(range);
    const DrawGrid grid = draw_grid(range);
    char* lengths = table + LENGTH_OFFSET;
    std::size_t longest = 0;
    double previous = 0.0;
    for (std::uint32_t e = first; e < last; ++e) {
        const double value = points != 0 ? grid_point(grid, e) : draw_from_grid(static_cast<int>(e), grid);
        char* slot = table + e * slot_size;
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

struct FillJob {
    const RunRequest* request;
    const std::size_t* owners;
    char* storage;
    std::size_t slot_size;
    int parts;
    std::size_t longest[MAX_THREADS][QUANTITY_COUNT];  // by part, DOES_NOT_FIT on failure
};

// Fills part `part` of the entries of every table its column owns.
void fill_part(void* context, int part) {
    FillJob& job = *static_cast<FillJob*>(context);
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        if (job.owners[q] != q) continue;
        const std::uint64_t entries = entry_count(job.request->ranges[q]);
        const auto parts = static_cast<std::uint64_t>(job.parts);
        const auto first = static_cast<std::uint32_t>(entries * static_cast<std::uint64_t>(part) / parts);
        const auto last = static_cast<std::uint32_t>(entries * static_cast<std::uint64_t>(part + 1) / parts);
        job.longest[part][q] = fill_entries(q, job.request->ranges[q], job.slot_size,
                                            job.storage + q * COLUMN_TABLE_SIZE, first, last);
    }
}

// Fills every owned table with slots of slot_size bytes, with up to threads
// threads, and sets longest[q] for the owners: their longest entry, or
// DOES_NOT_FIT.
void fill_tables(const RunRequest& request, const std::size_t* owners, char* storage, std::size_t slot_size,
                 int threads, std::size_t* longest) {
    assert(threads >= 1 && threads <= MAX_THREADS);
    // The job and the thread handles, 800 bytes, are static rather than on
    // the caller's stack, which is the main thread's and may have been made
    // small: what is left of it goes to starting the threads. One call at a
    // time, as a run makes. All zero at load, they need no guard.
    static constinit FillJob job{};
    static constinit ThreadGroup helpers{};
    // One part of the entries to a thread.
    job = {&request, owners, storage, slot_size, threads, {}};
    const int started = start_threads(helpers, 1, job.parts, fill_part, &job);
    // Parts whose thread could not be started are filled here.
    for (int part = 0; part < job.parts; ++part)
        if (part == 0 || part >= started) fill_part(&job, part);
    join_threads(helpers);
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        if (owners[q] != q) continue;
        longest[q] = 0;
        for (int part = 0; part < job.parts; ++part) longest[q] = std::max(longest[q], job.longest[part][q]);
    }
}

}  // namespace

std::int64_t table_entries(const RunRequest& request) {
    std::int64_t entries = 0;
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q)
        if (table_owner(request, q) == q) entries += entry_count(request.ranges[q]);
    return entries;
}

std::size_t table_slot_size(const RunRequest& request) {
    std::size_t longest = 0;
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        for (const std::uint32_t r : {std::uint32_t{0}, RANDOM_OUTPUTS - 1}) {
            char piece[MAX_COLUMN_CHARS];
            longest = std::max(longest,
                               write_column_piece(q, draw_from_output(static_cast<int>(r), request.ranges[q]), piece));
        }
    }
    if (longest <= SMALL_SLOT_SIZE) return SMALL_SLOT_SIZE;
    return longest <= LARGE_SLOT_SIZE ? LARGE_SLOT_SIZE : 0;
}

bool build_text_tables(const RunRequest& request, std::size_t slot_size, int threads, char* storage,
                       TextTables& tables) {
    assert(storage != nullptr && (slot_size == SMALL_SLOT_SIZE || slot_size == LARGE_SLOT_SIZE));
    std::size_t owners[QUANTITY_COUNT];
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) owners[q] = table_owner(request, q);

    std::size_t longest[QUANTITY_COUNT];
    fill_tables(request, owners, storage, slot_size, threads, longest);
    tables.slot_size = slot_size;
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        longest[q] = longest[owners[q]];
        if (longest[q] == DOES_NOT_FIT) tables.slot_size = 0;
    }
    if (tables.slot_size == 0) return false;
    tables.max_line = 0;
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        tables.columns[q] = {storage + owners[q] * COLUMN_TABLE_SIZE, entry_count(request.ranges[q])};
        tables.max_line += longest[q];
    }
    return true;
}

}  // namespace nubo
