// Buffered, checked output to a file descriptor: the only way the program
// writes its table and its usage text.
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

// Returns a pointer to at least size free bytes at the end of the buffer,
// flushing first if needed; commit_output then adds what was written there.
// Requires size <= OUTPUT_BUFFER_SIZE.
inline char* reserve_output(OutputStream& out, std::size_t size) {
    assert(size <= OUTPUT_BUFFER_SIZE);
    if (OUTPUT_BUFFER_SIZE - out.length < size) flush_output(out);
    return out.buffer + out.length;
}

inline void commit_output(OutputStream& out, std::size_t size) {
    assert(size <= OUTPUT_BUFFER_SIZE - out.length);
    out.length += size;
}

// Appends text, flushing as the buffer fills.
void put_output(OutputStream& out, std::string_view text);

// Flushes the buffer, then sends text straight to the file descriptor, for
// text too large to be worth copying into the buffer. Returns true when
// every byte written to out so far has reached fd.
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
