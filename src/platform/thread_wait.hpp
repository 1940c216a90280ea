// Sleeping until another thread changes a 32-bit word.
#pragma once

#include <atomic>
#include <cstdint>

namespace nubo {

// Sleeps while word holds seen; may return early, so callers check again.
void wait_while_equal(std::atomic<std::uint32_t>& word, std::uint32_t seen);

// Wakes every thread sleeping in wait_while_equal on word.
void wake_all(std::atomic<std::uint32_t>& word);

}  // namespace nubo
