/*
 * Private anonymous mappings supply the zeroed memory, aligned to a page.
 */
#include "platform/memory.hpp"

#include <sys/mman.h>

namespace nubo {

void* map_zeroed(std::size_t size) {
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, not null; a size of 0 fails too.
    return memory == MAP_FAILED ? nullptr : memory;
}

void unmap_zeroed(void* memory, std::size_t size) {
    if (memory != nullptr) ::munmap(memory, size);
}

}  // namespace nubo
