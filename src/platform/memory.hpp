// Large zeroed working memory, taken once before a run and given back after.
#pragma once

#include <cstddef>

namespace nubo {

// How much of the memory a run will touch. Memory touched throughout may be
// backed by large pages where the system has them: one fault and one
// clearing per 2 MiB instead of 512 faults, a tenth of a long run on two
// processors. Memory touched here and there keeps small pages, so that a
// short run does not clear megabytes it never uses.
enum class MemoryUse { sparse, dense };

// Returns size bytes of zeroed memory aligned to at least 64 bytes, whose
// pages become resident only when touched, or nullptr when the system
// refuses (an address-space limit, say).
void* map_zeroed(std::size_t size, MemoryUse use = MemoryUse::sparse);

// Gives back memory from map_zeroed(size); nullptr is ignored.
void unmap_zeroed(void* memory, std::size_t size);

}  // namespace nubo
