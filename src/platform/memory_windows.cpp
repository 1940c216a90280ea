// VirtualAlloc: committed pages are zero and become resident when first
// touched; the block starts on a 64 KiB boundary.
#include "platform/memory.hpp"

#include <windows.h>

namespace nubo {

void* map_zeroed(std::size_t size) { return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void unmap_zeroed(void* memory, std::size_t) {
    if (memory != nullptr) ::VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace nubo
