// Without a way to find the stack's top, the room left is not known; the
// system's default stacks are large.
#include "platform/stack.hpp"

namespace nubo {

std::size_t main_stack_room() { return UNKNOWN_STACK_ROOM; }

}  // namespace nubo
