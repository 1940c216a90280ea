// The search for the seeds whose table begins with given lines: every seed
// is a candidate, and each line keeps those whose generator draws it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "generator/columns.hpp"
#include "nubo/records.hpp"

namespace nubo {

// The seed is the clock reading's low 16 bits.
inline constexpr std::size_t SEED_COUNT = 65536;

// A seed still in the running and its generator's state, the one from
// which the table's next line is drawn.
struct Candidate {
    std::uint32_t state;
    std::uint16_t seed;
};

// A column whose text is the same for every random output, and that text
// (with its head and tail, as write_column writes it).
struct ConstantColumn {
    bool constant;
    std::size_t length;
    char text[MAX_COLUMN_CHARS];
};

// A search through the tables of one request. Lines are matched in table
// order; candidates stay in ascending seed order.
struct SeedSearch {
    RunRequest request;
    // Every bound finite: otherwise nubo's first draw from the bad range
    // ends the run before the first line is whole, so no line matches.
    bool drawable;
    bool all_constant;  // every seed writes the same table
    std::array<ConstantColumn, QUANTITY_COUNT> columns;
    std::int64_t lines;      // lines matched so far
    std::size_t candidates;  // seeds left, candidate[0 .. candidates)
    Candidate candidate[SEED_COUNT];
};

// Makes every seed a candidate for request's tables, no line matched yet.
void start_search(SeedSearch& search, const RunRequest& request);

// Keeps the candidates whose table's next line is text (without its line
// end) and returns how many are left. A table has request.count lines, so
// a line beyond them keeps none.
std::size_t match_line(SeedSearch& search, std::string_view text);

// How many lines of the table tell the candidates left apart.
struct Separation {
    enum class Kind {
        told_apart,       // the first `lines` lines differ between any two of them
        same_table,       // every seed's table is the same, line for line
        whole_table,      // some of them write the same `lines` (= count) lines
        beyond_lookahead, // still not all told apart after `lines` lines
    };
    Kind kind;
    std::int64_t lines;
};

// Lines whose text is drawn again for a candidate, at most, by
// lines_to_tell_apart: a look-ahead of about a second.
inline constexpr std::int64_t LOOKAHEAD_BUDGET = std::int64_t{1} << 21;

// Scratch room for lines_to_tell_apart: a candidate, the line's key and
// the state the line was drawn from.
struct GroupEntry {
    std::uint64_t key;
    std::uint32_t before;
    std::uint32_t state;
};
struct GroupScratch {
    GroupEntry entry[SEED_COUNT];
    bool first[SEED_COUNT];  // entry i begins a group of candidates with the same lines so far
};

// Returns the smallest number of lines, counted from the table's first,
// after which the tables of search's candidates differ pairwise, looking
// ahead past the lines matched within the table's count and
// LOOKAHEAD_BUDGET redrawn lines. With at most one candidate, that is the
// lines matched. Leaves search as it was.
Separation lines_to_tell_apart(const SeedSearch& search, GroupScratch& scratch);

}  // namespace nubo
