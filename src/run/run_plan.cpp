#include "run/run_plan.hpp"

#include <algorithm>

#include "generator/draw.hpp"
#include "lines/text_table.hpp"
#include "platform/entry_finder.hpp"
#include "platform/threads.hpp"
#include "run/cost_model.hpp"

namespace nubo {
namespace {

// Returns the first column whose range has a non-finite bound, or
// QUANTITY_COUNT when all are finite.
std::size_t first_non_finite_column(const RunRequest& request) {
    std::size_t q = 0;
    while (q < QUANTITY_COUNT && is_finite_range(request.ranges[q])) ++q;
    return q;
}

// Returns every means that tables_allowed and workers_allowed leave, with
// threads threads.
Means every_means(int threads, bool tables_allowed, bool workers_allowed) {
    Means means;
    means.text_tables = tables_allowed;
    means.fill_threads = tables_allowed ? threads : 1;
    means.workers = workers_allowed ? threads : 0;
    // A lone thread is no worker: it makes the lines itself.
    if (!uses_workers(means)) means.workers = 0;
    return means;
}

}  // namespace

RunPlan plan_run(const RunRequest& request, const RunSettings& settings) {
    RunPlan plan;
    if (request.count <= 0) return plan;
    plan.count = request.count;
    plan.domain_column = first_non_finite_column(request);
    // The run ends at the first object's bad column: nothing to plan.
    if (plan.domain_column < QUANTITY_COUNT) return plan;

    const int threads = std::clamp(settings.max_threads, 1, MAX_THREADS);
    const WorkLoad load{request.count, table_entries(request), threads};
    const auto choose = [&](bool tables_allowed) {
        return settings.cheapest ? cheapest_means(load, threads, tables_allowed, settings.workers)
                                 : every_means(threads, tables_allowed, settings.workers);
    };
    Means means = choose(settings.text_tables);
    // Whether the texts fit a slot is looked at only once tables would pay:
    // a short run does without the look. Where none fits, the means are
    // chosen again without tables.
    if (means.text_tables) plan.slot_size = table_slot_size(request);
    if (means.text_tables && plan.slot_size == 0) means = choose(false);
    // A single object is not worth a hand-over to a worker.
    if (request.count < 2) means.workers = 0;
    plan.means = means;
    plan.vector_entries = means.text_tables && settings.vector_entries && has_vector_entry_finder();
    return plan;
}

}  // namespace nubo
