// Whole lines of a file or of standard input, read in constant memory.
#pragma once

#include <cstddef>
#include <string_view>

#include "generator/columns.hpp"

namespace nubo {

// Bytes read from the file at a time.
inline constexpr std::size_t READ_CHUNK_SIZE = 64 * 1024;

// The longest line kept whole: an object line and a carriage return. A
// longer line can be no line of a table, so only that it was longer is kept.
inline constexpr std::size_t MAX_KEPT_LINE_CHARS = MAX_LINE_CHARS + 1;

enum class LineKind {
    whole,      // ended by a line feed
    cut_short,  // the last bytes of the file, with no line feed after them
    none,       // the end of the file, or a read error (LineReader::error)
};

struct Line {
    LineKind kind;
    // The line without its line feed, or, in the Windows form, without its
    // carriage return and line feed; empty when too_long.
    std::string_view text;
    bool too_long;  // longer than MAX_KEPT_LINE_CHARS before its line end
};

// A reader of fd's lines. After a failed read, error holds its errno and
// every later line is LineKind::none.
struct LineReader {
    int fd = 0;
    int error = 0;
    bool at_end = false;
    std::size_t start = 0;  // the first unread byte of chunk
    std::size_t end = 0;    // one past the last byte read into chunk
    char chunk[READ_CHUNK_SIZE];
    char line[MAX_KEPT_LINE_CHARS];
};

// Returns the next line of reader; its text stays valid until the next call.
Line read_line(LineReader& reader);

}  // namespace nubo
