// How much of the main thread's stack is left, where a limit on it (ulimit
// -s) may have made it small.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nubo {

// What main_stack_room returns where the system sets no limit or cannot say.
inline constexpr std::size_t UNKNOWN_STACK_ROOM = SIZE_MAX;

// Returns how many bytes the main thread's stack may still grow below the
// caller's frame, or UNKNOWN_STACK_ROOM. Call it on the main thread.
std::size_t main_stack_room();

}  // namespace nubo
