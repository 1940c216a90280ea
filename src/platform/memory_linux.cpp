#include "platform/memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace nubo {
namespace {

constexpr std::size_t LARGE_PAGE_SIZE = 2 * 1024 * 1024;

void* map_pages(std::size_t size) {
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

// Large pages back only whole, aligned 2 MiB stretches of a mapping, so the
// mapping is taken a large page longer and trimmed to an aligned start.
void* map_large_pages(std::size_t size) {
    auto* wide = static_cast<char*>(map_pages(size + LARGE_PAGE_SIZE));
    if (wide == nullptr) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(wide);
    const std::size_t head = (LARGE_PAGE_SIZE - address % LARGE_PAGE_SIZE) % LARGE_PAGE_SIZE;
    char* start = wide + head;
    if (head != 0) ::munmap(wide, head);
    if (LARGE_PAGE_SIZE - head != 0) ::munmap(start + size, LARGE_PAGE_SIZE - head);
    // Only advice: a system without large pages keeps small ones.
    ::madvise(start, size, MADV_HUGEPAGE);
    return start;
}

}  // namespace

void* map_zeroed(std::size_t size, MemoryUse use) {
    if (use == MemoryUse::dense && size >= LARGE_PAGE_SIZE) {
        if (void* memory = map_large_pages(size)) return memory;
    }
    return map_pages(size);
}

void unmap_zeroed(void* memory, std::size_t size) {
    if (memory != nullptr) ::munmap(memory, size);
}

}  // namespace nubo
