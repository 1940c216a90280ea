// Large zeroed working memory, taken once before a run and given back after.
#pragma once

#include <cstddef>

namespace nubo {

// Returns size bytes of zeroed memory aligned to at least 64 bytes, whose
// pages become resident only when touched, or nullptr when the system
// refuses (an address-space limit, say).
void* map_zeroed(std::size_t size);

// Gives back memory from map_zeroed(size); nullptr is ignored.
void unmap_zeroed(void* memory, std::size_t size);

}  // namespace nubo
