// The wait of systems without the futex, built into this test in place of
// the Linux one: its own definitions of wait_while_equal and wake_all come
// before the platform library's, so the linker never takes the futex file.
// A lost wake-up leaves a thread asleep for ever; the watchdog turns that
// into a failure.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run/carry_out.hpp"
#include "output_files.hpp"
#include "platform/thread_wait.hpp"
#include "watchdog.hpp"
#include "workspace_fixture.hpp"

namespace nubo {
namespace {

using namespace std::chrono_literals;
using testing::Watchdog;

// Sleeps, without spinning, until word holds value.
void sleep_until(std::atomic<std::uint32_t>& word, std::uint32_t value) {
    for (std::uint32_t seen = word.load(); seen != value; seen = word.load()) wait_while_equal(word, seen);
}

// Two threads hand a turn back and forth, each sleeping at once: every
// hand-over needs its wake-up, so a single lost one stops both.
TEST(PortableWait, HandOversLoseNoWakeUp) {
    const Watchdog watchdog(120s, "PortableWait.HandOversLoseNoWakeUp");
    constexpr std::uint32_t ROUNDS = 20000;
    std::atomic<std::uint32_t> turn{0};
    std::thread other([&] {
        for (std::uint32_t i = 1; i < 2 * ROUNDS; i += 2) {
            sleep_until(turn, i);
            turn.store(i + 1);
            wake_all(turn);
        }
    });
    for (std::uint32_t i = 0; i < 2 * ROUNDS; i += 2) {
        sleep_until(turn, i);
        turn.store(i + 1);
        wake_all(turn);
    }
    other.join();
    EXPECT_EQ(turn.load(), 2 * ROUNDS);
}

// Many sleepers on one word and on neighbouring words, which may share a
// sleeping place: a wake reaches every sleeper of its word, and a wake of
// another word does no harm.
TEST(PortableWait, OneWakeReachesEverySleeper) {
    const Watchdog watchdog(120s, "PortableWait.OneWakeReachesEverySleeper");
    struct alignas(64) Word {
        std::atomic<std::uint32_t> value{0};
    };
    constexpr int THREADS = 6;
    constexpr std::uint32_t ROUNDS = 300;
    Word words[2];
    std::atomic<int> arrived{0};
    std::vector<std::thread> sleepers;
    for (int t = 0; t < THREADS; ++t) {
        sleepers.emplace_back([&, t] {
            std::atomic<std::uint32_t>& word = words[t % 2].value;
            for (std::uint32_t round = 1; round <= ROUNDS; ++round) {
                sleep_until(word, round);
                arrived.fetch_add(1);
            }
        });
    }
    for (std::uint32_t round = 1; round <= ROUNDS; ++round) {
        for (Word& word : words) {
            word.value.store(round);
            wake_all(word.value);
        }
        // The next round starts once everyone has seen this one.
        while (arrived.load() < THREADS * static_cast<int>(round)) std::this_thread::yield();
    }
    for (std::thread& sleeper : sleepers) sleeper.join();
    EXPECT_EQ(arrived.load(), THREADS * static_cast<int>(ROUNDS));
}

std::string table_of(const RunRequest& request, std::uint16_t seed, RunSettings settings) {
    const ReadBackFile file("portable-wait-table");
    OutputStream out;
    out.fd = file.fd();
    EXPECT_EQ(write_cluster(request, seed, out, settings, shared_workspace()).write_error, 0);
    return file.contents();
}

// The threaded writer with this wait, run after run: a run is cut into two
// blocks a worker whatever its count, so a small count makes the hand-overs,
// many of which sleep, the larger part of the work. Every run must end, with
// the table one thread writes.
TEST(PortableWait, ThreadedWriterEndsEveryRun) {
    const Watchdog watchdog(300s, "PortableWait.ThreadedWriterEndsEveryRun");
    RunRequest request{300, {}};
    request.ranges.fill({-100, 100});
    const std::string direct = table_of(request, 99, {.max_threads = 1, .text_tables = false, .vector_entries = false, .cheapest = false});
    ASSERT_EQ(std::count(direct.begin(), direct.end(), '\n'), 300);
    for (int run = 0; run < 300; ++run) {
        for (const int workers : {2, 3, 8}) {
            SCOPED_TRACE(::testing::Message() << "run " << run << ", " << workers << " workers");
            ASSERT_TRUE(table_of(request, 99,
                                     {.max_threads = workers, .text_tables = false, .vector_entries = false,
                                      .cheapest = false}) == direct);
        }
    }
}

}  // namespace
}  // namespace nubo
