// C++20's atomic wait and notify: the same contract on any system.
#include "platform/thread_wait.hpp"

namespace nubo {

void wait_while_equal(std::atomic<std::uint32_t>& word, std::uint32_t seen) { word.wait(seen); }

void wake_all(std::atomic<std::uint32_t>& word) { word.notify_all(); }

}  // namespace nubo
