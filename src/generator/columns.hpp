// The column layout of an object line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "generator/format_number.hpp"
#include "nubo/records.hpp"
#include "platform/newline.hpp"

namespace nubo {

enum class Notation : std::uint8_t { fixed, exponent };

// One column's format: the text before the number, its notation, the text
// after it. Neighbouring columns are thus separated by " \t ", and every line
// ends in " \t4" before its newline.
struct ColumnFormat {
    std::string_view before;
    Notation notation;
    std::string_view after;
};

// x, y, z, vx, vy, vz, m.
inline constexpr ColumnFormat COLUMN_FORMATS[QUANTITY_COUNT] = {
    {"", Notation::fixed, " \t"},       // x
    {" ", Notation::fixed, " \t"},      // y
    {" ", Notation::fixed, " \t"},      // z
    {" ", Notation::fixed, " \t"},      // vx
    {" ", Notation::fixed, " \t"},      // vy
    {" ", Notation::fixed, " \t"},      // vz
    {" ", Notation::exponent, " \t4"},  // m
};

// The system's line end: LF, or CR LF on Windows, one byte longer.
inline constexpr std::string_view LINE_END = NEWLINE;

// A line can be written as one piece per column, the number and everything
// up to the next number, only if the first column has nothing before it.
static_assert(COLUMN_FORMATS[0].before.empty());

// Returns what follows column q's own text after its number: the next
// column's head, or the line end after the last column.
constexpr std::string_view next_head(std::size_t q) {
    return q + 1 < QUANTITY_COUNT ? COLUMN_FORMATS[q + 1].before : LINE_END;
}

// Returns the length of the text that follows column q's number: its own
// tail and next_head(q).
constexpr std::size_t column_tail_size(std::size_t q) { return COLUMN_FORMATS[q].after.size() + next_head(q).size(); }

// Returns the longest text around any column's number: what write_column
// puts before and after it, or what follows it in write_column_piece.
constexpr std::size_t max_column_text() {
    std::size_t longest = 0;
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        const std::size_t around = COLUMN_FORMATS[q].before.size() + COLUMN_FORMATS[q].after.size();
        longest = std::max({longest, around, column_tail_size(q)});
    }
    return longest;
}

// Room for any one column's piece: 4 bytes beside the number with an LF
// line end (the mass column's " \t4\n"), 5 with CR LF.
inline constexpr std::size_t MAX_COLUMN_CHARS = MAX_FIXED_CHARS + max_column_text();
static_assert(MAX_FIXED_CHARS >= MAX_EXPONENT_CHARS);

// Room for any one line.
inline constexpr std::size_t MAX_LINE_CHARS = QUANTITY_COUNT * MAX_COLUMN_CHARS;

// Writes column q for value, its head, number and tail, to out and returns
// its length, at most MAX_COLUMN_CHARS; q < QUANTITY_COUNT. A line is its
// seven columns and LINE_END.
std::size_t write_column(std::size_t q, double value, char* out);

// Writes column q's piece for value, its number, its tail and next_head(q),
// to out and returns its length, at most MAX_COLUMN_CHARS; q <
// QUANTITY_COUNT. A line is also its seven pieces, which is how ready-made
// texts join up with one copy each.
std::size_t write_column_piece(std::size_t q, double value, char* out);

}  // namespace nubo
