// The C runtime's _open and _read in binary mode: its text mode would turn
// CR LF into LF and end the file at a Ctrl-Z, and nubo-seed takes either
// line end as it is.
#include "platform/read.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <io.h>

namespace nubo {

int open_for_reading(const char* path, int& error) {
    const int fd = ::_open(path, _O_RDONLY | _O_BINARY);
    if (fd < 0) error = errno;
    return fd;
}

std::ptrdiff_t read_some(int fd, char* buffer, std::size_t size, int& error) {
    // Standard input is opened in text mode: read it as bytes.
    if (fd == INPUT_FD) ::_setmode(fd, _O_BINARY);
    const auto call = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
    const int n = ::_read(fd, buffer, call);
    if (n < 0) {
        error = errno;
        return -1;
    }
    return n;
}

}  // namespace nubo
