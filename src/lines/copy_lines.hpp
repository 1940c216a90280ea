// The loop that makes lines into memory as a LinePlan says: free of output
// calls, so that any number of blocks of lines can be made side by side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/random_source.hpp"
#include "lines/line_plan.hpp"

namespace nubo {

// Returns how many objects' lines fit in room bytes: copies from the tables
// move whole slots, so the last one may reach a slot beyond its text.
std::int64_t lines_fitting(const LinePlan& plan, std::size_t room);

// Writes count objects' lines to out, drawing from source, and returns the end
// of the text. Requires count <= lines_fitting(plan, room of out).
char* write_object_lines(const LinePlan& plan, RandomSource& source, std::int64_t count, char* out);

}  // namespace nubo
