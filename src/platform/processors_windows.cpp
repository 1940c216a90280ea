// The process's affinity mask, which `start /affinity` and job objects
// narrow, rather than the processors the machine has. A process sees one
// processor group of at most 64 processors, more than a run uses.
#include "platform/processors.hpp"

#include <bit>
#include <cstdint>

#include <windows.h>

namespace nubo {

int available_processors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
    const int count = std::popcount(static_cast<std::uint64_t>(process));
    return count > 0 ? count : 1;
}

}  // namespace nubo
