// The platform pieces against their contracts; the build under
// NUBO_PORTABLE_FALLBACKS runs the same cases on every fallback.
#if defined(__linux__)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "generator/random_source.hpp"
#include "lines/parallel_lines.hpp"
#include "platform/entry_finder.hpp"
#include "platform/memory.hpp"
#include "platform/pipe.hpp"
#include "platform/processors.hpp"
#include "platform/stack.hpp"
#include "platform/thread_wait.hpp"
#include "platform/threads.hpp"
#include "platform/write.hpp"
#include "output_files.hpp"

namespace nubo {
namespace {

// Long runs widen a pipe on their output, and only a pipe, and never shrink
// it; where the system has no such call nothing changes.
TEST(Platform, WidenPipeGrowsOnlySmallerPipes) {
#if !defined(__linux__)
    GTEST_SKIP() << "pipes have a settable capacity on Linux alone";
#else
    int small[2];
    int large[2];
    ASSERT_EQ(::pipe(small), 0);
    ASSERT_EQ(::pipe(large), 0);
    ASSERT_GE(::fcntl(large[1], F_SETPIPE_SZ, 1024 * 1024), 1024 * 1024);
    const int small_before = ::fcntl(small[1], F_GETPIPE_SZ);
    ASSERT_LT(small_before, LONG_RUN_PIPE_SIZE);
    widen_pipe(small[1], LONG_RUN_PIPE_SIZE);
    widen_pipe(large[1], LONG_RUN_PIPE_SIZE);
#if defined(NUBO_PORTABLE_FALLBACKS)
    EXPECT_EQ(::fcntl(small[1], F_GETPIPE_SZ), small_before);
#else
    EXPECT_EQ(::fcntl(small[1], F_GETPIPE_SZ), LONG_RUN_PIPE_SIZE);
#endif
    EXPECT_EQ(::fcntl(large[1], F_GETPIPE_SZ), 1024 * 1024);
    const int file = ::memfd_create("not a pipe", 0);
    ASSERT_GE(file, 0);
    widen_pipe(file, LONG_RUN_PIPE_SIZE);  // nothing to widen, and nothing to fail
    EXPECT_EQ(::fcntl(file, F_GETPIPE_SZ), -1);
    for (const int fd : {small[0], small[1], large[0], large[1], file}) ::close(fd);
#endif
}

// Every byte reaches the file as it was given: no CR is added before an LF
// or doubled before one (as the C runtime's text mode on Windows would), and
// a write larger than any single call of the system goes out whole.
TEST(Platform, WritesPassEveryByteUnchanged) {
    std::string bytes = "line\nCR LF\r\nCR\r\x1a after a DOS end-of-file byte\n";
    std::mt19937 engine(2024);
    while (bytes.size() < 5 * 1024 * 1024 + 3) bytes.push_back(static_cast<char>(engine()));
    const ReadBackFile file("write-bytes");
    ASSERT_EQ(write_all(file.fd(), bytes.data(), bytes.size()), 0);
    ASSERT_EQ(write_all(file.fd(), bytes.data(), 0), 0);
    EXPECT_TRUE(file.contents() == bytes);
}

// A write error names its reason in English: a reader that has gone is a
// broken pipe on every system (as on Linux with SIGPIPE ignored), and other
// errors have a text of their own, never an empty one.
TEST(Platform, WriteErrorsHaveTheirReason) {
    char room[MAX_WRITE_ERROR_REASON];
    int fds[2];
    ASSERT_TRUE(open_pipe(fds));
    close_fd(fds[0]);
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const char text[] = "no reader";
    const int gone = write_all(fds[1], text, sizeof text);
    close_fd(fds[1]);
    EXPECT_NE(gone, 0);
    EXPECT_EQ(write_error_reason(gone, room), "Broken pipe");

    const int closed = write_all(1000, text, sizeof text);
    EXPECT_EQ(closed, CLOSED_FD_ERROR);
    const std::string reason(write_error_reason(closed, room));
#if defined(_WIN32)
    // The system's text, where it has one in English, then the number.
    EXPECT_TRUE(reason.ends_with("Windows error 6") || reason.ends_with("(Windows error 6)")) << reason;
    EXPECT_EQ(write_error_reason(ERROR_DISK_FULL, room), "No space left on device");
    EXPECT_EQ(write_error_reason(ERROR_HANDLE_DISK_FULL, room), "No space left on device");
    EXPECT_EQ(write_error_reason(ERROR_NO_DATA, room), "Broken pipe");
    EXPECT_EQ(write_error_reason(ERROR_PIPE_NOT_CONNECTED, room), "Broken pipe");
#else
    EXPECT_EQ(reason, "Bad file descriptor");
#endif
}

TEST(Platform, ProcessorsAreCountedWithinTheMachine) {
    const int count = available_processors();
    EXPECT_GE(count, 1);
    const unsigned machine = std::thread::hardware_concurrency();
    if (machine > 0) {
        EXPECT_LE(count, static_cast<int>(machine));
    }
}

TEST(Platform, MappedMemoryIsZeroedAlignedAndRefusedWhenImpossible) {
    constexpr std::size_t size = 3 * 1024 * 1024 + 5;
    auto* memory = static_cast<unsigned char*>(map_zeroed(size));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 64, 0U);
    for (std::size_t i = 0; i < size; i += 4093) ASSERT_EQ(memory[i], 0) << i;
    EXPECT_EQ(memory[size - 1], 0);
    std::memset(memory, 0xA5, size);  // every byte is ours to write
    unmap_zeroed(memory, size);
    // No process can be given its whole address space, which already holds
    // the program, on 32 bits as on 64; nor a size that rounding up to pages
    // or to the alignment would wrap round to a small one.
    for (const std::size_t impossible : {SIZE_MAX, SIZE_MAX - 63, SIZE_MAX - 4095}) {
        SCOPED_TRACE(impossible);
        EXPECT_EQ(map_zeroed(impossible), nullptr);
    }
    unmap_zeroed(nullptr, 0);
}

struct Tally {
    std::atomic<int> runs[MAX_THREADS];
    std::atomic<int> total{0};
};

void count_run(void* context, int index) {
    auto& tally = *static_cast<Tally*>(context);
    tally.runs[index].fetch_add(1);
    tally.total.fetch_add(1);
}

TEST(Platform, ThreadsRunEachIndexOnceAndAreJoined) {
    for (const int first : {0, 1, 3}) {
        SCOPED_TRACE(first);
        Tally tally{};
        ThreadGroup group;
        const int started = start_threads(group, first, MAX_THREADS, count_run, &tally);
        EXPECT_EQ(started, MAX_THREADS);  // nothing limits threads here
        join_threads(group);
        EXPECT_EQ(tally.total.load(), MAX_THREADS - first);
        for (int i = 0; i < MAX_THREADS; ++i) EXPECT_EQ(tally.runs[i].load(), i >= first ? 1 : 0) << i;
    }
}

// A thread's stack is the size we choose, whatever the process's limit says:
// a large local array fits in it.
void use_most_of_the_stack(void* context, int) {
    volatile char block[THREAD_STACK_SIZE / 2];
    block[0] = 1;
    block[sizeof block - 1] = 2;
    static_cast<std::atomic<int>*>(context)->store(block[0] + block[sizeof block - 1]);
}

TEST(Platform, ThreadStacksHoldHalfTheirSize) {
    std::atomic<int> seen{0};
    ThreadGroup group;
    ASSERT_EQ(start_threads(group, 0, 1, use_most_of_the_stack, &seen), 1);
    join_threads(group);
    EXPECT_EQ(seen.load(), 3);
}

#if defined(__linux__) && !NUBO_PORTABLE_FALLBACKS
// The room left on the main stack, asked from a frame that holds a block of
// the given size below the caller's.
// The block is an alloca: a sanitizer may move a fixed-size local array off
// the stack, but not that. It escapes into an empty asm statement before and
// after the call, since clang otherwise shrinks an alloca whose contents
// nothing reads to the few bytes it sees used.
[[gnu::noinline]] std::size_t room_below_a_block(std::size_t size) {
    char* block = static_cast<char*>(__builtin_alloca(size));
    asm volatile("" : : "r"(block) : "memory");
    const std::size_t room = main_stack_room();
    asm volatile("" : : "r"(block) : "memory");
    return room;
}
#endif

// The tests run on the process's main thread, under the limit ctest leaves.
TEST(Platform, MainStackRoomIsWhatTheLimitLeavesBelowTheCaller) {
    const std::size_t room = main_stack_room();
#if defined(__linux__) && !NUBO_PORTABLE_FALLBACKS
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY) {
        EXPECT_EQ(room, UNKNOWN_STACK_ROOM);
        return;
    }
    // The arguments, the environment and the frames above this one take a
    // little of the limit: less than 256 KiB, however the suite is run.
    EXPECT_LT(room, limit.rlim_cur);
    EXPECT_GT(room + 256 * 1024, limit.rlim_cur);
    // 32 KiB more of the stack in use leaves at least that much less.
    const std::size_t deeper = room_below_a_block(32 * 1024);
    EXPECT_LE(deeper + 32 * 1024, room);
    EXPECT_GT(deeper + 64 * 1024, room);
#else
    // Without a way to find the stack's top (or, on Windows, a piece that
    // asks the thread's stack bounds) the room is not known.
    EXPECT_EQ(room, UNKNOWN_STACK_ROOM);
#endif
}

TEST(Platform, AWaitEndsWhenTheWordChanges) {
    std::atomic<std::uint32_t> word{7};
    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        while (word.load() == 7) wait_while_equal(word, 7);
        woken.store(true);
    });
    // A wait on a word that no longer holds the value returns at once.
    wait_while_equal(word, 8);
    word.store(9);
    wake_all(word);
    waiter.join();
    EXPECT_TRUE(woken.load());
}

// Steps for the entry finder: the generator's own, the identity, steps that
// lose bits (an even or zero multiplier), and random ones.
struct Step {
    const char* what;
    std::uint32_t multiplier;
    std::uint32_t increment;
};
constexpr Step FIXED_STEPS[] = {
    {"the generator's", RANDOM_MULTIPLIER, RANDOM_INCREMENT},
    {"identity", 1, 0},
    {"even multiplier", 0x12345678, 0x9abcdef1},
    {"zero multiplier", 0, 0xffffffff},
    {"all ones", 0xffffffff, 0xffffffff},
};

// The vector finder, where the build has it, gives the scalar one's
// integers and final state for any step, output field, column multipliers
// and state, over counts of no block, whole blocks and blocks with a rest
// (a block is four or eight objects), and writes no entry past the last
// object's; both the one the processor takes and the one at the base
// instruction set (SSE2 on an AVX2 processor).
TEST(Platform, VectorEntryFinderMatchesTheScalarOne) {
    if (!has_vector_entry_finder()) GTEST_SKIP() << "no vector entry finder with this compiler";
    constexpr std::size_t counts[] = {0, 1, 3, 4, 5, 7, 8, 9, 16, 63, 64, 65, 100};
    constexpr std::size_t MAX_COUNT = 100;
    constexpr std::uint32_t UNWRITTEN = 0xdeadbeef;
    std::mt19937 engine(12345);
    const auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
    std::vector<Step> steps(std::begin(FIXED_STEPS), std::end(FIXED_STEPS));
    for (int r = 0; r < 10; ++r) steps.push_back({"random", random(), random()});
    for (const std::size_t count : counts) {
        for (const Step& step : steps) {
            // The generator's field, the whole state, the top bit, the bottom
            // bit, and a random field.
            const unsigned shift = random() % 32;
            const struct {
                unsigned shift;
                unsigned bits;
            } fields[] = {{16, 15}, {0, 32}, {31, 1}, {0, 1}, {shift, 1 + random() % (32 - shift)}};
            for (const auto field : fields) {
                // Any multipliers that keep output * multiplier below 2^32, and
                // entries that are top halves of products of 16-bit halves,
                // which the SSE2 finder takes its own way, the largest
                // multiplier among them.
                for (const bool halves : {false, true}) {
                    if (halves && field.bits > 16) continue;
                    EntryRule rule{step.multiplier, step.increment, field.shift, field.bits, {}, random() % 32};
                    const std::uint64_t multiplier_limit = std::uint64_t{1} << (halves ? 16 : 32 - field.bits);
                    for (std::uint32_t& multiplier : rule.column_multipliers)
                        multiplier = static_cast<std::uint32_t>(random() % multiplier_limit);
                    if (halves) {
                        rule.entry_shift = field.bits;
                        rule.column_multipliers[random() % ENTRY_COLUMNS] = 0xFFFF;
                    }
                    const std::uint32_t state = random();
                    SCOPED_TRACE(testing::Message()
                                 << count << " objects, " << step.what << " step " << step.multiplier << " "
                                 << step.increment << ", bits " << field.shift << " up, " << field.bits
                                 << " of them, entry shift " << rule.entry_shift << (halves ? ", halves" : "")
                                 << ", state " << state);
                    const EntryKeys keys = entry_keys(rule);
                    if (halves) {
                        ASSERT_TRUE(keys.half_products);
                    }
                    std::vector<std::uint32_t> vector((MAX_COUNT + MAX_ENTRY_LANES) * ENTRY_COLUMNS, UNWRITTEN);
                    std::vector<std::uint32_t> base = vector, scalar = vector;
                    const std::uint32_t last = find_entries_scalar(keys, state, count, scalar.data());
                    EXPECT_EQ(find_entries(keys, state, count, vector.data(), true), last);
                    EXPECT_EQ(find_entries_at_base(keys, state, count, base.data()), last);
                    ASSERT_TRUE(vector == scalar);
                    ASSERT_TRUE(base == scalar);
                    ASSERT_EQ(scalar[count * ENTRY_COLUMNS], UNWRITTEN);
                }
            }
        }
    }
}

// The keys take top-half products exactly where an entry is one: the
// tables' own rule (15-bit outputs, multipliers up to 2^15), and every rule
// at the edges of the three conditions, on either side.
TEST(Platform, EntryKeysTakeHalfProductsExactlyWhereTheyFit) {
    const struct {
        const char* what;
        unsigned output_shift;
        unsigned output_bits;
        std::uint32_t multiplier;
        unsigned entry_shift;
        bool fits;
    } cases[] = {
        {"the tables' rule", RANDOM_OUTPUT_SHIFT, RANDOM_OUTPUT_BITS, RANDOM_OUTPUTS, RANDOM_OUTPUT_BITS, true},
        {"16-bit outputs", 0, 16, 0xFFFF, 16, true},
        {"17-bit outputs", 0, 17, 1, 17, false},
        {"a 2^16 multiplier", 0, 15, 0x10000, 15, false},
        {"one-bit outputs", 31, 1, 0xFFFF, 1, true},
        {"an entry shift above the output's bits", 0, 15, 0xFFFF, 16, false},
        {"an entry shift below the output's bits", 0, 15, 0xFFFF, 14, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EntryRule rule{RANDOM_MULTIPLIER, RANDOM_INCREMENT, c.output_shift, c.output_bits, {}, c.entry_shift};
        for (std::uint32_t& multiplier : rule.column_multipliers) multiplier = 1;
        rule.column_multipliers[ENTRY_COLUMNS - 1] = c.multiplier;
        EXPECT_EQ(entry_keys(rule).half_products, c.fits);
    }
}

}  // namespace
}  // namespace nubo
