// Ready-made column texts: the text of a column depends only on its range and
// the random output, so a long run formats each distinct text once and then
// copies it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/random_source.hpp"
#include "nubo/records.hpp"

namespace nubo {

// Every entry occupies a slot of one of these sizes, so that a copy is one
// or two fixed-size moves and the length is looked up beside it.
inline constexpr std::size_t SMALL_SLOT_SIZE = 16;
inline constexpr std::size_t LARGE_SLOT_SIZE = 32;

// The length of entry e is the byte at slots + LENGTH_OFFSET + e: one base
// address serves a column's texts and their lengths.
inline constexpr std::size_t LENGTH_OFFSET = RANDOM_OUTPUTS * LARGE_SLOT_SIZE;

// The storage of one column's table: its slots, then its lengths.
inline constexpr std::size_t COLUMN_TABLE_SIZE = LENGTH_OFFSET + RANDOM_OUTPUTS;

// One column's texts (the column's piece of the line, as write_column_piece
// writes it). Output r selects entry (r * multiplier) >> RANDOM_OUTPUT_BITS:
// the grid index when the multiplier is the number of grid points, r itself
// when it is RANDOM_OUTPUTS.
struct ColumnTable {
    const char* slots;         // entry e at slots + e * slot size
    std::uint32_t multiplier;  // at most RANDOM_OUTPUTS, so r * multiplier < 2^30
};

struct TextTables {
    std::size_t slot_size = 0;  // SMALL_SLOT_SIZE or LARGE_SLOT_SIZE; 0: none
    std::size_t max_line = 0;   // the longest line the tables can make
    ColumnTable columns[QUANTITY_COUNT];
};

// Returns the number of entries the tables of request's ranges have in all,
// a column sharing the table of an earlier one with the same range and text
// counting none. Requires every bound finite.
std::int64_t table_entries(const RunRequest& request);

// Returns the slot size of request's tables: SMALL_SLOT_SIZE when every
// text fits a small slot, else LARGE_SLOT_SIZE when every one fits a large
// slot, else 0 (no tables). Requires every bound finite. Decided from the
// two ends of each range alone, before any memory is touched: the draw is
// monotone in the output, and a text's length in its value's magnitude and
// sign, so a column's longest text is that of one of its ends.
std::size_t table_slot_size(const RunRequest& request);

// Fills tables in storage (QUANTITY_COUNT * COLUMN_TABLE_SIZE bytes, 64-byte
// aligned) with the texts of request's ranges in slots of slot_size bytes,
// slot_size = table_slot_size(request) and not 0, and returns true; returns
// false, tables.slot_size 0, should a text not fit after all. Requires
// every bound finite. threads threads, 1 <= threads <= MAX_THREADS, share
// the work. The tables point into storage, which must outlive them. One
// call at a time: the state shared with the threads is static.
bool build_text_tables(const RunRequest& request, std::size_t slot_size, int threads, char* storage,
                       TextTables& tables);

}  // namespace nubo
