// Writing bytes to an open file descriptor.
#pragma once

#include <cstddef>

namespace nubo {

// Writes all size bytes of data to fd, retrying short and interrupted
// writes and waiting, without spinning, while a non-blocking descriptor is
// full. Returns 0, or the system's code for the write that failed (errno on
// POSIX systems); never 0 for a failure.
int write_all(int fd, const char* data, std::size_t size);

}  // namespace nubo
