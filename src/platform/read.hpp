// Opening a file and reading bytes from an open file descriptor.
#pragma once

#include <cstddef>

namespace nubo {

// Standard input's descriptor.
inline constexpr int INPUT_FD = 0;

// Opens the file at path for reading, its bytes as they are (binary mode on
// Windows). Returns its descriptor, or -1 with the C library's errno for the
// failure in error.
int open_for_reading(const char* path, int& error);

// Reads up to size bytes from fd into buffer, retrying interrupted reads and
// waiting, without spinning, while a non-blocking descriptor has nothing
// yet (where the system has such descriptors). Returns the bytes read, 0
// at the end of the file, or -1 with the C library's errno for the read,
// or the wait, that failed in error (never the "would block" that only led
// to a wait).
std::ptrdiff_t read_some(int fd, char* buffer, std::size_t size, int& error);

}  // namespace nubo
