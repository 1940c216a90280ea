// open(2) and read(2), and poll(2) for a descriptor that a parent left
// non-blocking.
#include "platform/read.hpp"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace nubo {
namespace {

// Waits until fd has bytes, the end of its file, or an error that the next
// read will report. Returns 0, or poll's own errno when the wait itself
// fails: that is the failure to report, not the EAGAIN that led to it.
int wait_until_readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        if (::poll(&entry, 1, -1) >= 0) return 0;
        if (errno != EINTR) return errno;
    }
}

}  // namespace

int open_for_reading(const char* path, int& error) {
    for (;;) {
        const int fd = ::open(path, O_RDONLY);
        if (fd >= 0) return fd;
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

std::ptrdiff_t read_some(int fd, char* buffer, std::size_t size, int& error) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return n;
        int code = errno;
        if (code == EINTR) continue;
        // A parent may hand on its end of a pipe with O_NONBLOCK set, shared
        // with it, so the flag stays: the writer is only slow.
        if (code == EAGAIN || code == EWOULDBLOCK) {
            code = wait_until_readable(fd);
            if (code == 0) continue;
        }
        error = code;
        return -1;
    }
}

}  // namespace nubo
