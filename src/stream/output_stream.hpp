// Buffered, checked output to a file descriptor: the only way the program
// writes its table and its usage text.
//
// Every write ends at a line end, wherever the text allows: runs appending
// to one regular file (O_APPEND) then never tear each other's lines, since
// Linux appends each write() to such a file in one piece. Only a write the system
// cuts short (a full disk, a file size limit) leaves a line cut, and the
// next write, which finishes it, is the only one to start mid-line.
#pragma once

#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "platform/write.hpp"

namespace nubo {

// The standard streams' descriptors, the same on every system.
inline constexpr int OUTPUT_FD = 1;
inline constexpr int ERROR_FD = 2;

// 64 KiB fills the default Linux pipe in one write without waiting for the
// reader to drain a larger one.
inline constexpr std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

// A write buffer in front of fd. After the first failed write, error holds
// its code (see write_all) and everything later is discarded, so callers
// may check once at the end (or earlier, to stop producing).
struct OutputStream {
    int fd = OUTPUT_FD;
    int error = 0;
    std::size_t length = 0;
    char buffer[OUTPUT_BUFFER_SIZE];
};

// Returns the code (see write_all) of out's first failed write, or 0 while
// none has failed.
inline int output_error(const OutputStream& out) { return out.error; }

// Returns the file descriptor out writes to.
inline int output_fd(const OutputStream& out) { return out.fd; }

// Returns how many bytes the buffer has room for before it must be flushed.
inline std::size_t output_room(const OutputStream& out) { return OUTPUT_BUFFER_SIZE - out.length; }

// Sends the buffered bytes to fd and empties the buffer. Returns true when
// every byte written to out so far has reached fd.
bool flush_output(OutputStream& out);

// Sends the buffered bytes up to the last line end to fd and moves the
// line begun after it to the buffer's start; sends everything when the
// buffer holds no line end. Returns true when every byte sent to fd so
// far has reached it.
bool flush_whole_lines(OutputStream& out);

// Returns the length of the longest start of text, at most limit bytes,
// that ends at a line end; all of text when it is no longer than limit, and
// limit when that start holds no line end. Requires limit > 0.
std::size_t whole_lines_within(std::string_view text, std::size_t limit);

// Returns a pointer to at least size free bytes at the end of the buffer,
// sending whole lines first if needed (and the rest too, if that makes too
// little room); commit_output then adds what was written there. Requires
// size <= OUTPUT_BUFFER_SIZE.
inline char* reserve_output(OutputStream& out, std::size_t size) {
    assert(size <= OUTPUT_BUFFER_SIZE);
    if (OUTPUT_BUFFER_SIZE - out.length < size) {
        flush_whole_lines(out);
        if (OUTPUT_BUFFER_SIZE - out.length < size) flush_output(out);
    }
    return out.buffer + out.length;
}

inline void commit_output(OutputStream& out, std::size_t size) {
    assert(size <= OUTPUT_BUFFER_SIZE - out.length);
    out.length += size;
}

// Appends text; as the buffer fills, sends the whole lines it holds and
// keeps the line begun after them.
void put_output(OutputStream& out, std::string_view text);

// Flushes the buffer, then sends text straight to the file descriptor in
// one write, for text too large to be worth copying into the buffer: text
// that ends at a line end, after a buffer of whole lines, keeps every write
// whole lines. Returns true when every byte written to out so far has
// reached fd.
bool put_output_unbuffered(OutputStream& out, std::string_view text);

// Writes parts, one after the other, to standard error in a single write
// (at most 512 bytes), so that concurrent writers cannot split the line. A
// failing error stream leaves nowhere to report that it failed, so the
// result is ignored.
void write_error_line(std::initializer_list<std::string_view> parts);

// Writes "nubo: write error: REASON" and a newline to standard error, the
// reason that write_error_reason gives for error.
void report_write_error(int error);

}  // namespace nubo
