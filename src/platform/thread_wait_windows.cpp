// WaitOnAddress, Windows' futex (Windows 8 and later): the system compares
// the word with the value seen and sleeps in one step, so a wake between the
// caller's check and its sleep is not lost.
#include "platform/thread_wait.hpp"

#include <windows.h>

namespace nubo {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "WaitOnAddress needs a plain 32-bit word");

void wait_while_equal(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
    ::WaitOnAddress(&word, &seen, sizeof seen, INFINITE);
}

void wake_all(std::atomic<std::uint32_t>& word) { ::WakeByAddressAll(&word); }

}  // namespace nubo
