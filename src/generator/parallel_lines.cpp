#include "generator/parallel_lines.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include <sched.h>

namespace nubo {
namespace {

constexpr std::int64_t NO_BLOCK = -1;

// A buffer holds at most one block; ready names it once its text is complete
// and returns to NO_BLOCK when the writer is done with it.
struct BlockBuffer {
    std::atomic<std::int64_t> ready{NO_BLOCK};
    std::size_t length = 0;
    alignas(64) char text[BLOCK_BUFFER_SIZE];
};

constexpr int BUFFERS_PER_WORKER = 2;

// Static, so that nothing is allocated; a run touches only its workers' pages.
BlockBuffer block_buffers[MAX_WORKERS * BUFFERS_PER_WORKER];

struct Pipeline {
    const LinePlan* plan;
    std::uint32_t first_state;
    std::int64_t count;
    std::int64_t block_lines;
    std::int64_t blocks;
    int workers;
    std::atomic<bool> stop{false};
};

// Block b is made by worker b % workers into that worker's buffers in turn.
BlockBuffer& buffer_of(const Pipeline& pipeline, std::int64_t b) {
    const std::int64_t worker = b % pipeline.workers;
    const std::int64_t turn = (b / pipeline.workers) % BUFFERS_PER_WORKER;
    return block_buffers[worker * BUFFERS_PER_WORKER + turn];
}

// Waits until buffer.ready holds value.
void wait_for(std::atomic<std::int64_t>& ready, std::int64_t value) {
    for (std::int64_t seen = ready.load(std::memory_order_acquire); seen != value;
         seen = ready.load(std::memory_order_acquire))
        ready.wait(seen, std::memory_order_acquire);
}

// Returns the source as it stands before object i: seven steps an object.
// The state's period divides 2^32, so the step count may wrap.
RandomSource source_before(const Pipeline& pipeline, std::int64_t i) {
    const std::uint64_t steps = static_cast<std::uint64_t>(i) * QUANTITY_COUNT;
    return RandomSource{apply_jump(random_jump(steps), pipeline.first_state)};
}

// Fills buffer with block b's lines.
void make_block(const Pipeline& pipeline, std::int64_t b, BlockBuffer& buffer) {
    const std::int64_t first = b * pipeline.block_lines;
    const std::int64_t lines = std::min(pipeline.block_lines, pipeline.count - first);
    RandomSource source = source_before(pipeline, first);
    buffer.length = static_cast<std::size_t>(write_object_lines(*pipeline.plan, source, lines, buffer.text) -
                                             buffer.text);
}

void run_worker(Pipeline& pipeline, int worker) {
    for (std::int64_t b = worker; b < pipeline.blocks; b += pipeline.workers) {
        BlockBuffer& buffer = buffer_of(pipeline, b);
        wait_for(buffer.ready, NO_BLOCK);
        if (pipeline.stop.load(std::memory_order_acquire)) return;
        make_block(pipeline, b, buffer);
        buffer.ready.store(b, std::memory_order_release);
        buffer.ready.notify_all();
    }
}

// Sends one block on: large blocks go straight to the file descriptor, small
// ones gather in the output buffer so that writes stay large.
void send_block(const BlockBuffer& buffer, OutputStream& out) {
    if (buffer.length < OUTPUT_BUFFER_SIZE / 2) {
        put_output(out, {buffer.text, buffer.length});
        return;
    }
    if (flush_output(out)) out.error = write_all(out.fd, buffer.text, buffer.length);
}

// Releases every buffer with the stop flag set, so that no worker waits for
// a writer that has gone.
void stop_workers(Pipeline& pipeline) {
    pipeline.stop.store(true, std::memory_order_release);
    for (BlockBuffer& buffer : block_buffers) {
        buffer.ready.store(NO_BLOCK, std::memory_order_release);
        buffer.ready.notify_all();
    }
}

}  // namespace

int available_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

int worker_count(const LinePlan& plan, std::int64_t count, int max_workers) {
    const std::int64_t block_lines = lines_fitting(plan, BLOCK_BUFFER_SIZE);
    const std::int64_t blocks = count / block_lines + (count % block_lines != 0);
    const std::int64_t workers = std::min<std::int64_t>({blocks, max_workers, MAX_WORKERS});
    return workers >= 2 ? static_cast<int>(workers) : 0;
}

int write_lines_in_parallel(const LinePlan& plan, RandomSource& source, std::int64_t count, int workers,
                            OutputStream& out) {
    Pipeline pipeline{&plan, source.state, count, lines_fitting(plan, BLOCK_BUFFER_SIZE), 0, workers};
    pipeline.blocks = count / pipeline.block_lines + (count % pipeline.block_lines != 0);
    for (BlockBuffer& buffer : block_buffers) buffer.ready.store(NO_BLOCK, std::memory_order_relaxed);

    std::thread threads[MAX_WORKERS];
    int started = 0;
    for (; started < workers; ++started) {
        try {
            threads[started] = std::thread(run_worker, std::ref(pipeline), started);
        } catch (const std::system_error&) {
            break;
        }
    }
    // Blocks are dealt out by worker number, so a worker that never started
    // leaves blocks that this thread makes itself when their turn comes.
    for (std::int64_t b = 0; b < pipeline.blocks && out.error == 0; ++b) {
        BlockBuffer& buffer = buffer_of(pipeline, b);
        if (b % workers >= started) {
            make_block(pipeline, b, buffer);
        } else {
            wait_for(buffer.ready, b);
        }
        send_block(buffer, out);
        buffer.ready.store(NO_BLOCK, std::memory_order_release);
        buffer.ready.notify_all();
    }
    stop_workers(pipeline);
    for (int w = 0; w < started; ++w) threads[w].join();
    source = source_before(pipeline, count);
    return out.error;
}

}  // namespace nubo
