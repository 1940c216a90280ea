// How a run's lines are made: copied from text tables, or drawn and
// formatted value by value. The plan is made once; copy_lines.hpp carries
// it out.
#pragma once

#include <cstddef>

#include "lines/text_table.hpp"
#include "nubo/records.hpp"

namespace nubo {

// How a run makes its lines: by copying from text tables, or (tables.slot_size
// 0) by drawing and formatting each value.
struct LinePlan {
    const RunRequest* request;
    TextTables tables;
    std::size_t max_line;  // no line of the plan is longer
    // The seven entries of an object are found with the vector finder rather
    // than lane by lane; the same integers either way.
    bool vector_entries = false;
};

// Returns the plan that draws and formats every value of request.
LinePlan direct_plan(const RunRequest& request);

// Returns the plan that copies from text tables with slots of slot_size
// bytes built in storage (see build_text_tables) with threads threads,
// finding entries with the vector finder when vector_entries says so.
// Requires every bound finite and slot_size = table_slot_size(request), not
// 0. Should a text not fit after all, the lines are drawn directly: the
// same bytes, more slowly.
LinePlan tabulated_plan(const RunRequest& request, std::size_t slot_size, int threads, char* storage,
                        bool vector_entries);

}  // namespace nubo
