#include "lines/parallel_lines.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <iterator>

#include "lines/copy_lines.hpp"
#include "lines/workspace.hpp"
#include "platform/pipe.hpp"
#include "platform/spin_hint.hpp"
#include "platform/thread_wait.hpp"

namespace nubo {
namespace {

// Each worker fills two buffers in turn and the writer, this thread, sends
// them on in block order. A buffer's state word says whose it is: FREE, or
// the tag of the block it holds, once that is complete.
using StateWord = std::atomic<std::uint32_t>;

// A state word and the number of threads asleep on it, so that a change
// costs a system call only when someone sleeps.
struct Signal {
    StateWord word{0};
    std::atomic<int> sleepers{0};
};

// A block's tag is its number modulo 2^31: at most two rounds of blocks
// are in flight, so the wrap cannot confuse two, and a saturated count
// (2^63 objects) runs through far more than 2^32 blocks. FREE has the top
// bit, which no tag has.
constexpr std::uint32_t FREE = 0x80000000U;

constexpr std::uint32_t block_tag(std::int64_t b) { return static_cast<std::uint32_t>(b) & (FREE - 1); }

struct alignas(64) BlockBuffer {
    Signal state;
    std::size_t length = 0;
    char* text = nullptr;
};

constexpr int BUFFERS_PER_WORKER = 2;

struct Pipeline {
    const LinePlan* plan = nullptr;
    std::uint32_t first_state = 0;
    std::int64_t count = 0;
    std::int64_t block_lines = 0;
    std::int64_t blocks = 0;
    int workers = 0;
    std::atomic<bool> stop{false};
    BlockBuffer buffers[MAX_THREADS * BUFFERS_PER_WORKER];
};

// A short spin catches a change that is about to happen without a system
// call; it is kept short because the machine may have fewer processors than
// threads.
constexpr int SPINS_BEFORE_SLEEP = 64;

// Waits until turn holds value and returns true, or returns false once stop
// is set. The flag is read after the word, and a stop sets it before it
// changes the word, so a stop is never slept through.
bool wait_for(Signal& turn, std::uint32_t value, const std::atomic<bool>& stop) {
    for (int spins = 0;; ++spins) {
        const std::uint32_t seen = turn.word.load();
        if (stop.load()) return false;
        if (seen == value) return true;
        if (spins < SPINS_BEFORE_SLEEP) {
            spin_hint();
            continue;
        }
        turn.sleepers.fetch_add(1);
        wait_while_equal(turn.word, seen);
        turn.sleepers.fetch_sub(1);
    }
}

// Stores value and wakes the sleepers. Both sides use sequentially
// consistent operations: a waiter counts itself before the kernel checks the
// word, and this side stores the word before it reads the count, so either
// the waiter sees the new word or this side sees the waiter.
void set_and_wake(Signal& turn, std::uint32_t value) {
    turn.word.store(value);
    if (turn.sleepers.load() != 0) wake_all(turn.word);
}

// Returns the source as it stands before object i: seven steps an object.
// The state's period divides 2^32, so the step count may wrap.
RandomSource source_before(const Pipeline& pipeline, std::int64_t i) {
    const std::uint64_t steps = static_cast<std::uint64_t>(i) * QUANTITY_COUNT;
    return RandomSource{apply_jump(random_jump(steps), pipeline.first_state)};
}

// Block b is made by worker b % workers, into that worker's buffers in turn.
BlockBuffer& buffer_of(Pipeline& pipeline, std::int64_t b) {
    const std::int64_t worker = b % pipeline.workers;
    const std::int64_t turn = (b / pipeline.workers) % BUFFERS_PER_WORKER;
    return pipeline.buffers[worker * BUFFERS_PER_WORKER + turn];
}

// Fills buffer with block b's lines.
void make_block(const Pipeline& pipeline, std::int64_t b, BlockBuffer& buffer) {
    const std::int64_t first = b * pipeline.block_lines;
    const std::int64_t lines = std::min(pipeline.block_lines, pipeline.count - first);
    RandomSource source = source_before(pipeline, first);
    buffer.length = static_cast<std::size_t>(write_object_lines(*pipeline.plan, source, lines, buffer.text) -
                                             buffer.text);
}

void run_worker(void* context, int worker) {
    Pipeline& pipeline = *static_cast<Pipeline*>(context);
    for (std::int64_t b = worker; b < pipeline.blocks; b += pipeline.workers) {
        BlockBuffer& buffer = buffer_of(pipeline, b);
        if (!wait_for(buffer.state, FREE, pipeline.stop)) return;
        make_block(pipeline, b, buffer);
        set_and_wake(buffer.state, block_tag(b));
    }
}

// Sends one block on: large blocks go straight to the file descriptor, small
// ones gather in the output buffer so that writes stay large. Either way
// each write is whole lines, the block's own last line end included.
void send_block(const BlockBuffer& buffer, OutputStream& out) {
    std::string_view rest{buffer.text, buffer.length};
    if (rest.size() < OUTPUT_BUFFER_SIZE / 2) {
        put_output(out, rest);
        return;
    }
    while (!rest.empty()) {
        const std::size_t chunk = whole_lines_within(rest, WRITE_CHUNK_SIZE);
        if (!put_output_unbuffered(out, rest.substr(0, chunk))) return;
        rest.remove_prefix(chunk);
    }
}

// Ends every worker's wait: the stop flag is set first, so a worker that
// sees a state word change also sees the flag.
void stop_workers(Pipeline& pipeline) {
    pipeline.stop.store(true);
    for (BlockBuffer& buffer : pipeline.buffers) set_and_wake(buffer.state, FREE);
}

// Returns the size of each buffer of workers workers, 1 <= workers <=
// MAX_THREADS.
std::size_t block_size(int workers) {
    assert(workers >= 1 && workers <= MAX_THREADS);
    return std::min(MAX_BLOCK_SIZE, BLOCK_STORAGE_SIZE / static_cast<std::size_t>(workers * BUFFERS_PER_WORKER));
}

}  // namespace

int write_lines_in_parallel(const LinePlan& plan, RandomSource& source, std::int64_t count, int workers,
                            char* blocks, OutputStream& out) {
    assert(workers >= 2 && workers <= MAX_THREADS && blocks != nullptr);
    // The hand-over state and the thread handles, 1.5 KiB, are static
    // rather than on the caller's stack, which is the main thread's and may
    // have been made small: what is left of it goes to starting the threads.
    // All zero at load, they need no guard of the runtime's, which would
    // link its exception machinery for a recursive initialisation's error.
    static constinit Pipeline pipeline{};
    static constinit ThreadGroup threads{};
    pipeline.stop.store(false);
    pipeline.plan = &plan;
    pipeline.first_state = source.state;
    pipeline.count = count;
    const std::size_t size = block_size(workers);
    // A medium run's blocks are cut smaller than the buffers, so that every
    // worker gets some and less fresh memory is touched.
    const std::int64_t share = workers * BUFFERS_PER_WORKER;
    const std::int64_t per_share = count / share + (count % share != 0);
    // std::clamp requires its low bound no higher than its high one.
    assert(lines_fitting(plan, size) >= 1);
    pipeline.block_lines = std::clamp(per_share, std::int64_t{1}, lines_fitting(plan, size));
    pipeline.blocks = count / pipeline.block_lines + (count % pipeline.block_lines != 0);
    pipeline.workers = workers;
    for (std::size_t i = 0; i < std::size(pipeline.buffers); ++i) {
        pipeline.buffers[i].state.word.store(FREE);
        pipeline.buffers[i].text = i < static_cast<std::size_t>(workers * BUFFERS_PER_WORKER) ? blocks + i * size
                                                                                              : nullptr;
    }

    widen_pipe(output_fd(out), LONG_RUN_PIPE_SIZE);
    const int started = start_threads(threads, 0, workers, run_worker, &pipeline);
    // Blocks are dealt out by worker number, so the blocks of a worker that
    // could not be started are made here, when their turn comes.
    for (std::int64_t b = 0; b < pipeline.blocks && output_error(out) == 0; ++b) {
        BlockBuffer& buffer = buffer_of(pipeline, b);
        if (b % workers >= started)
            make_block(pipeline, b, buffer);
        else
            wait_for(buffer.state, block_tag(b), pipeline.stop);
        send_block(buffer, out);
        set_and_wake(buffer.state, FREE);
    }
    stop_workers(pipeline);
    join_threads(threads);
    source = source_before(pipeline, count);
    return output_error(out);
}

}  // namespace nubo
