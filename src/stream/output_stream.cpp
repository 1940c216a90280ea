/*
 * Gathers bytes in a fixed buffer for write_all; the first failure code sticks and turns later
 * flushes into discards. Error lines use a local array instead, so a failed stream does not stop
 * them.
 */
#include "stream/output_stream.hpp"

#include <cstring>

#include "platform/newline.hpp"

namespace nubo {

bool flush_output(OutputStream& out) {
    if (out.error == 0 && out.length > 0) out.error = write_all(out.fd, out.buffer, out.length);
    // Emptied even after a failure, so that put_output's loop still finds room and ends.
    out.length = 0;
    return out.error == 0;
}

void put_output(OutputStream& out, std::string_view text) {
    while (!text.empty()) {
        if (out.length == OUTPUT_BUFFER_SIZE) flush_output(out);
        const std::size_t room = OUTPUT_BUFFER_SIZE - out.length;
        // With 65530 bytes buffered, a 10-byte text goes in as 6 bytes, then 4 after a flush.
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
