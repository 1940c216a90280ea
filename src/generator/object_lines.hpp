// Object lines drawn and formatted value by value: the table as defined,
// and the way every run writes when nothing faster pays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/columns.hpp"
#include "generator/random_source.hpp"
#include "nubo/records.hpp"

namespace nubo {

// Draws the first `columns` values of an object from source, in column
// order, and writes them as columns (without LINE_END) at out; returns the
// end of the text, at most columns * MAX_COLUMN_CHARS further.
// columns <= QUANTITY_COUNT. A non-finite bound among them ends the run
// with the Domain report at its draw.
char* write_drawn_columns(const RunRequest& request, RandomSource& source, std::size_t columns, char* out);

// Writes count whole object lines at out, drawing from source, and returns
// the end of the text, at most count * MAX_LINE_CHARS further.
char* write_drawn_lines(const RunRequest& request, RandomSource& source, std::int64_t count, char* out);

}  // namespace nubo
