// The kernel lays out a new process's stack from its top down: the file
// name it executed (AT_EXECFN) comes first, just below a null pointer at the
// very top, then the environment and the arguments. RLIMIT_STACK bounds how
// far below that top the stack may reach; the environment and the arguments
// count against it, and so does a random offset of up to a few KiB.
#include "platform/stack.hpp"

#include <cstring>

#include <sys/auxv.h>
#include <sys/resource.h>

namespace nubo {

std::size_t main_stack_room() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UNKNOWN_STACK_ROOM;
    const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (name == nullptr) return UNKNOWN_STACK_ROOM;
    // The top is the end of the page that holds the name: the kernel's own
    // copy of it ends a pointer below, the one of a loader started as a
    // program (ld.so ./nubo) a little lower.
    const std::uintptr_t page = ::getauxval(AT_PAGESZ) != 0 ? ::getauxval(AT_PAGESZ) : 4096;
    const auto name_end = reinterpret_cast<std::uintptr_t>(name) + std::strlen(name) + 1;
    const std::uintptr_t top = (name_end + sizeof(void*) + page - 1) / page * page;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // A frame above the top is not on the stack the kernel set up: say
    // nothing rather than guess.
    if (here >= top) return UNKNOWN_STACK_ROOM;
    const std::uintptr_t used = top - here;
    return used < limit.rlim_cur ? static_cast<std::size_t>(limit.rlim_cur - used) : 0;
}

}  // namespace nubo
