// write(2), whose count is a size_t, and poll(2) for a descriptor that a
// parent left non-blocking; errno and strerror name the failure.
#include "platform/write.hpp"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace nubo {
namespace {

// Waits until fd can take more bytes, or has an error or hang-up that the
// next write will report. Returns 0, or poll's own errno when the wait
// itself fails (EINVAL once RLIMIT_NOFILE is below one descriptor, ENOMEM):
// that is the failure to report, not the EAGAIN that led to the wait.
int wait_until_writable(int fd) {
    pollfd entry{fd, POLLOUT, 0};
    for (;;) {
        if (::poll(&entry, 1, -1) >= 0) return 0;
        if (errno != EINTR) return errno;
    }
}

}  // namespace

int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            // A parent (a process manager, a language runtime) may hand on
            // its own end of a pipe with O_NONBLOCK set. Clearing the flag
            // would change the descriptor it shares with that parent; the
            // reader is only slow, so wait for it.
            if (error == EAGAIN || error == EWOULDBLOCK) {
                const int wait_error = wait_until_writable(fd);
                if (wait_error == 0) continue;
                return wait_error;
            }
            return error;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::string_view write_error_reason(int error, std::span<char>) {
    // strerror in the C locale, which this program never leaves, gives the
    // reason in English whatever the user's locale.
    return std::strerror(error);
}

}  // namespace nubo
