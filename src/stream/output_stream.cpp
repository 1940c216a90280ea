#include "stream/output_stream.hpp"

#include <cassert>
#include <cstring>

#include "platform/newline.hpp"

namespace nubo {

bool flush_output(OutputStream& out) {
    if (out.error == 0 && out.length > 0) out.error = write_all(out.fd, out.buffer, out.length);
    // Emptied even after a failure, so that put_output's loop still finds room and ends.
    out.length = 0;
    return out.error == 0;
}

namespace {

// Returns the length of text up to and including its last line feed (the
// end of either line end), or 0 when it has none. Lines are short, so the
// search back is too.
std::size_t last_line_end(std::string_view text) {
    for (std::size_t end = text.size(); end > 0; --end)
        if (text[end - 1] == '\n') return end;
    return 0;
}

}  // namespace

bool flush_whole_lines(OutputStream& out) {
    const std::size_t whole = last_line_end({out.buffer, out.length});
    // No line end at all is a line longer than the buffer, which no single
    // write could carry whole anyway.
    if (whole == 0 || whole == out.length) return flush_output(out);
    if (out.error == 0) out.error = write_all(out.fd, out.buffer, whole);
    if (out.error != 0) {
        out.length = 0;
        return false;
    }
    // What stays is the start of one line, a short move for any line of a
    // table.
    std::memmove(out.buffer, out.buffer + whole, out.length - whole);
    out.length -= whole;
    return true;
}

std::size_t whole_lines_within(std::string_view text, std::size_t limit) {
    assert(limit > 0);
    if (text.size() <= limit) return text.size();
    const std::size_t whole = last_line_end(text.substr(0, limit));
    return whole > 0 ? whole : limit;
}

void put_output(OutputStream& out, std::string_view text) {
    while (!text.empty()) {
        if (out.length == OUTPUT_BUFFER_SIZE) flush_whole_lines(out);
        const std::size_t room = OUTPUT_BUFFER_SIZE - out.length;
        const std::size_t n = text.size() < room ? text.size() : room;
        std::memcpy(out.buffer + out.length, text.data(), n);
        out.length += n;
        text.remove_prefix(n);
    }
}

bool put_output_unbuffered(OutputStream& out, std::string_view text) {
    if (flush_output(out)) out.error = write_all(out.fd, text.data(), text.size());
    return out.error == 0;
}

void write_error_line(std::initializer_list<std::string_view> parts) {
    char line[512];
    std::size_t length = 0;
    for (std::string_view part : parts) {
        // With 500 bytes used, a 20-byte part is cut to 12 and later parts add nothing.
        const std::size_t n = part.size() < sizeof line - length ? part.size() : sizeof line - length;
        std::memcpy(line + length, part.data(), n);
        length += n;
    }
    write_all(ERROR_FD, line, length);
}

void report_write_error(int error) {
    char room[MAX_WRITE_ERROR_REASON];
    write_error_line({"nubo: write error: ", write_error_reason(error, room), NEWLINE});
}

}  // namespace nubo
