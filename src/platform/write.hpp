// Writing bytes to an open file descriptor, and saying in English why a
// write failed. The bytes go out exactly as given: on Windows the C
// runtime's text mode, which would turn every LF into CR LF (and the CR LF
// of the termination line into CR CR LF) at a third of the speed, is
// bypassed, and the program writes its own line ends (platform/newline.hpp).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace nubo {

// Writes all size bytes of data to fd, retrying short and interrupted
// writes and waiting, without spinning, while a non-blocking descriptor is
// full. Returns 0, or the system's code for the write, or the wait, that
// failed (errno on POSIX systems, GetLastError() on Windows); never 0 for a
// failure, and never the "would block" that only led to a wait.
int write_all(int fd, const char* data, std::size_t size);

// Returns the reason a write failed with error (from write_all), in
// English, such as "Broken pipe" for a reader that has gone and "No space
// left on device" for a full disk, whatever the user's locale. The text is
// a constant, or is written into room and points there.
std::string_view write_error_reason(int error, std::span<char> room);

// Room enough for any reason write_error_reason writes into the caller's
// buffer.
inline constexpr std::size_t MAX_WRITE_ERROR_REASON = 256;

}  // namespace nubo
