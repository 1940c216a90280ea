/*
 * Splits a descriptor's bytes into lines. read_line looks for a line feed in the chunk, keep
 * gathers the pieces in reader.line, and refill reads more once the chunk is used up. The copy
 * lets a line span chunks.
 */
#include "seed/line_reader.hpp"

#include <cstring>

#include "platform/read.hpp"

namespace nubo {
namespace {

// Refills the chunk; false at the end of the file or after a read error.
bool refill(LineReader& reader) {
    if (reader.at_end || reader.error != 0) return false;
    const std::ptrdiff_t n = read_some(reader.fd, reader.chunk, READ_CHUNK_SIZE, reader.error);
    if (n < 0) return false;
    reader.start = 0;
    reader.end = static_cast<std::size_t>(n);
    // Remembered, so that later calls do not read again past the end.
    reader.at_end = n == 0;
    return n > 0;
}

// Adds bytes to the line being read, or only notes that it grew too long.
void keep(LineReader& reader, const char* bytes, std::size_t size, std::size_t& length, bool& too_long) {
    // length stays within MAX_KEPT_LINE_CHARS, so the unsigned subtraction cannot wrap.
    if (too_long || size > MAX_KEPT_LINE_CHARS - length) {
        too_long = true;
        return;
    }
    std::memcpy(reader.line + length, bytes, size);
    length += size;
}

}  // namespace

Line read_line(LineReader& reader) {
    std::size_t length = 0;
    bool too_long = false;
    bool any = false;
    for (;;) {
        if (reader.start == reader.end && !refill(reader)) break;
        const char* first = reader.chunk + reader.start;
        const std::size_t available = reader.end - reader.start;
        const void* feed = std::memchr(first, '\n', available);
        const std::size_t size = feed == nullptr ? available : static_cast<std::size_t>(static_cast<const char*>(feed) - first);
        keep(reader, first, size, length, too_long);
        any = true;
        if (feed == nullptr) {
            reader.start = reader.end;
            continue;
        }
        reader.start += size + 1;
        // Tested on the gathered line, as the carriage return may have ended the previous chunk:
        // "ab\r" has length 3, cut to 2.
        if (!too_long && length > 0 && reader.line[length - 1] == '\r') --length;
        return {LineKind::whole, too_long ? std::string_view() : std::string_view(reader.line, length), too_long};
    }
    // After a read error the bytes gathered so far are dropped, not passed off as the file's last
    // line.
    if (reader.error != 0 || !any) return {LineKind::none, {}, false};
    return {LineKind::cut_short, too_long ? std::string_view() : std::string_view(reader.line, length), too_long};
}

}  // namespace nubo
