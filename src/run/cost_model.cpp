#include "run/cost_model.hpp"

#include <algorithm>
#include <cassert>

#include "lines/workspace.hpp"
#include "nubo/records.hpp"
#include "platform/extended.hpp"
#include "platform/threads.hpp"

namespace nubo {
namespace {

// A table entry occupies a small slot and its length byte.
constexpr double ENTRY_BYTES = SMALL_SLOT_SIZE + 1;
constexpr double PAGE_BYTES = 4096;

// Drawing a value is the only part of the work whose cost depends on the
// extended arithmetic: every value of a direct line, and the one behind each
// entry of a table by output.
constexpr double EXTRA_DRAW_NS = EXTENDED_IS_HARDWARE ? 0 : SOFTWARE_DRAW_NS;
constexpr double DIRECT_NS = DIRECT_OBJECT_NS + QUANTITY_COUNT * EXTRA_DRAW_NS;
constexpr double ENTRY_NS = TABLE_ENTRY_NS + EXTRA_DRAW_NS;

// Threads beyond the processors wait their turn.
double parallel(int threads, int processors) { return std::max(1, std::min(threads, processors)); }

double pages_ns(double bytes) { return bytes / PAGE_BYTES * PAGE_NS; }

}  // namespace

double estimated_ns(const WorkLoad& load, const Means& means) {
    assert(load.count >= 1 && load.processors >= 1 && load.thread_ns > 0 && means.fill_threads >= 1);
    const auto count = static_cast<double>(load.count);
    double ns = 0;
    double per_object = DIRECT_NS;
    if (means.text_tables) {
        const auto entries = static_cast<double>(load.entries);
        ns += (means.fill_threads - 1) * load.thread_ns +
              (entries * ENTRY_NS + pages_ns(entries * ENTRY_BYTES)) / parallel(means.fill_threads, load.processors);
        per_object = COPY_OBJECT_NS;
    }
    if (uses_workers(means)) {
        // The workers' buffers are touched once each, and a medium run's
        // blocks are cut small enough for every worker to get some.
        const double touched = std::min(count * ESTIMATED_LINE_BYTES, static_cast<double>(BLOCK_STORAGE_SIZE));
        ns += means.workers * load.thread_ns +
              (count * per_object + pages_ns(touched)) / parallel(means.workers, load.processors);
    } else {
        ns += count * per_object;
    }
    return ns;
}

Means cheapest_means(const WorkLoad& load, int threads, bool tables_allowed, bool workers_allowed) {
    assert(threads >= 1 && threads <= MAX_THREADS);
    // On one thread "all workers" is none: the two candidates are the same.
    const int workers = uses_workers(Means{.workers = threads}) ? threads : 0;
    const Means candidates[] = {
        {false, 1, 0}, {false, 1, workers},
        {true, 1, 0},  {true, 1, workers},
        {true, threads, 0}, {true, threads, workers},
    };
    Means best = candidates[0];
    double best_ns = estimated_ns(load, best);
    for (const Means& means : candidates) {
        if (means.text_tables && !tables_allowed) continue;
        if (uses_workers(means) && !workers_allowed) continue;
        const double ns = estimated_ns(load, means);
        if (ns < best_ns) {
            best = means;
            best_ns = ns;
        }
    }
    return best;
}

}  // namespace nubo
