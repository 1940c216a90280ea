// How a line of text ends on this system.
#pragma once

#include <string_view>

namespace nubo {

// The DOS family's standard output and standard error are text streams, in
// which a newline reaches the output as carriage return and line feed; on
// every other system it is a line feed. The program writes these bytes
// itself, so it is the same with every platform piece, the portable ones
// included.
#if defined(_WIN32)
inline constexpr std::string_view NEWLINE = "\r\n";
#else
inline constexpr std::string_view NEWLINE = "\n";
#endif

}  // namespace nubo
