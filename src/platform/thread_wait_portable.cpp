// A mutex and a condition variable, for systems without the futex. Not
// C++20's atomic wait: where libstdc++ 12 has no futex it checks the word and
// then sleeps on a condition variable that the waking side notifies without
// taking its mutex, so a wake-up between the check and the sleep is lost and
// every thread of a run can end up asleep.
//
// Here the sleeper checks the word with the mutex held and the condition
// variable releases it only once the sleeper is waiting; the waker takes the
// same mutex before it notifies. A waker that stored the new word before the
// check is seen by the check; one that stored it after cannot notify until
// the sleeper waits.
#include "platform/thread_wait.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace nubo {
namespace {

// Words share a few sleeping places, chosen by address: a wake then rouses
// the sleepers of the other words in its place too, which is allowed (a wait
// may return early) and rare, since only a few threads sleep at once.
constexpr std::size_t PLACES = 16;

struct SleepingPlace {
    std::mutex mutex;
    std::condition_variable woken;
};

SleepingPlace& place_of(const std::atomic<std::uint32_t>& word) {
    static SleepingPlace places[PLACES];
    // Words sit at least 4 bytes apart, and the buffers' words 64.
    const auto address = reinterpret_cast<std::uintptr_t>(&word);
    return places[(address / 64 ^ address / 4) % PLACES];
}

}  // namespace

void wait_while_equal(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
    SleepingPlace& place = place_of(word);
    std::unique_lock<std::mutex> lock(place.mutex);
    if (word.load() == seen) place.woken.wait(lock);
}

void wake_all(std::atomic<std::uint32_t>& word) {
    SleepingPlace& place = place_of(word);
    const std::lock_guard<std::mutex> lock(place.mutex);
    place.woken.notify_all();
}

}  // namespace nubo
