/*
 * Builds a column's text left to right, each step writing where the previous one ended, and
 * returns the length; no terminating null is written.
 */
#include "generator/columns.hpp"

#include <algorithm>
#include <cassert>

namespace nubo {
namespace {

char* write_text(std::string_view text, char* out) { return std::copy(text.begin(), text.end(), out); }

char* write_number(Notation notation, double value, char* out) {
    return out + (notation == Notation::fixed ? format_fixed(value, out) : format_exponent(value, out));
}

}  // namespace

std::size_t write_column(std::size_t q, double value, char* out) {
    assert(q < QUANTITY_COUNT);
    const ColumnFormat& format = COLUMN_FORMATS[q];
    char* p = write_text(format.before, out);
    p = write_number(format.notation, value, p);
    return static_cast<std::size_t>(write_text(format.after, p) - out);
}

std::size_t write_column_piece(std::size_t q, double value, char* out) {
    assert(q < QUANTITY_COUNT);
    const ColumnFormat& format = COLUMN_FORMATS[q];
    // No head here: the preceding piece ended with it, and column 0's is empty.
    char* p = write_number(format.notation, value, out);
    p = write_text(format.after, p);
    // Mass 1.0 gives "1.000000e+00 \t4\n" with an LF line end.
    return static_cast<std::size_t>(write_text(next_head(q), p) - out);
}

}  // namespace nubo
