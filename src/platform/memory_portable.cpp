// calloc's memory is zeroed as well; a large block comes from the system's
// own page mapping on most C libraries, so untouched pages cost nothing.
#include "platform/memory.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace nubo {

void* map_zeroed(std::size_t size) {
    static_assert(alignof(std::max_align_t) >= 16);
    // calloc aligns only to max_align_t; over-allocate and keep the start.
    constexpr std::size_t ALIGNMENT = 64;
    // A size within ALIGNMENT of the largest would wrap round to a small block.
    if (size > SIZE_MAX - ALIGNMENT) return nullptr;
    void* block = std::calloc(size + ALIGNMENT, 1);
    if (block == nullptr) return nullptr;
    auto* bytes = static_cast<unsigned char*>(block);
    const std::size_t offset = ALIGNMENT - reinterpret_cast<std::uintptr_t>(bytes) % ALIGNMENT;
    bytes[offset - 1] = static_cast<unsigned char>(offset);  // where free finds the block
    return bytes + offset;
}

void unmap_zeroed(void* memory, std::size_t) {
    if (memory == nullptr) return;
    auto* bytes = static_cast<unsigned char*>(memory);
    std::free(bytes - bytes[-1]);
}

}  // namespace nubo
