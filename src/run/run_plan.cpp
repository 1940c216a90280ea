#include "run/run_plan.hpp"

#include <algorithm>
#include <cmath>

#include "lines/text_table.hpp"
#include "platform/entry_finder.hpp"
#include "platform/threads.hpp"
#include "run/cost_model.hpp"

namespace nubo {
namespace {

bool is_finite_range(QuantityRange range) { return std::isfinite(range.lo) && std::isfinite(range.hi); }

// Returns the first column whose range has a non-finite bound, or
// QUANTITY_COUNT when all are finite.
std::size_t first_non_finite_column(const RunRequest& request) {
    std::size_t q = 0;
    while (q < QUANTITY_COUNT && is_finite_range(request.ranges[q])) ++q;
    return q;
}

// Returns every means that settings allow, with threads threads.
RunPlan every_means(const RunSettings& settings, int threads) {
    RunPlan plan;
    plan.text_tables = settings.text_tables;
    plan.fill_threads = settings.text_tables ? threads : 1;
    plan.workers = settings.workers && threads >= 2 ? threads : 0;
    return plan;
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
    RunPlan means = settings.cheapest ? cheapest_plan(load, threads, settings.text_tables, settings.workers)
                                      : every_means(settings, threads);
    // Whether the texts fit a slot is looked at only once tables would pay:
    // a short run does without the look. Where none fits, the plan is made
    // again without tables.
    if (means.text_tables) plan.slot_size = table_slot_size(request);
    if (means.text_tables && plan.slot_size == 0) {
        RunSettings without_tables = settings;
        without_tables.text_tables = false;
        means = settings.cheapest ? cheapest_plan(load, threads, false, settings.workers)
                                  : every_means(without_tables, threads);
    }
    // A single object is not worth a hand-over to a worker.
    if (request.count < 2) means.workers = 0;
    plan.text_tables = means.text_tables;
    plan.fill_threads = means.fill_threads;
    plan.workers = means.workers;
    plan.vector_entries = plan.text_tables && settings.vector_entries && has_vector_entry_finder();
    return plan;
}

}  // namespace nubo
