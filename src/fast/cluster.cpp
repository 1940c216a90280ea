#include "fast/cluster.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "arith/float_error.hpp"
#include "fast/parallel_lines.hpp"
#include "fast/tabulated_lines.hpp"
#include "generator/draw.hpp"
#include "generator/object_lines.hpp"
#include "platform/memory.hpp"
#include "platform/processors.hpp"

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

// Writes the columns before the non-finite one, makes sure they reach the
// output, and lets the draw from the bad range end the run.
[[noreturn]] void write_until_domain_error(const RunRequest& request, std::size_t bad_column,
                                           RandomSource& source, OutputStream& out) {
    char* start = reserve_output(out, bad_column * MAX_COLUMN_CHARS);
    commit_output(out, static_cast<std::size_t>(write_drawn_columns(request, source, bad_column, start) - start));
    if (!flush_output(out)) report_write_error(out.error);
    draw_in_range(source, request.ranges[bad_column]);
    fatal_float_error(FloatErrorKind::domain);  // not reached: the draw ends the run
}

// Fills the output buffer with as many whole lines as fit, flushing it when
// not one more does.
void write_lines_here(const LinePlan& plan, RandomSource& source, std::int64_t count, OutputStream& out) {
    while (count > 0 && out.error == 0) {
        std::int64_t lines = std::min(count, lines_fitting(plan, OUTPUT_BUFFER_SIZE - out.length));
        if (lines == 0) {
            flush_output(out);
            continue;
        }
        char* start = out.buffer + out.length;
        commit_output(out, static_cast<std::size_t>(write_object_lines(plan, source, lines, start) - start));
        count -= lines;
    }
}

}  // namespace

WorkPlan plan_work(const RunRequest& request, const RunSettings& settings) {
    if (request.count <= 0 || first_non_finite_column(request) < QUANTITY_COUNT) return {};
    const int threads = std::clamp(settings.max_workers, 1, MAX_WORKERS);
    if (!settings.cheapest) return {settings.text_tables, threads, threads >= 2 ? threads : 0};
    const WorkLoad load{request.count, table_entries(request), threads};
    return cheapest_plan(load, threads, settings.text_tables);
}

namespace {

// Writes the run with work's plan, as far as workspace allows it.
int write_planned(const RunRequest& request, std::uint16_t seed, OutputStream& out, const RunSettings& settings,
                  const WorkPlan& work, Workspace workspace) {
    RandomSource source = seed_random(seed);
    if (request.count > 0) {
        const std::size_t bad_column = first_non_finite_column(request);
        if (bad_column < QUANTITY_COUNT) write_until_domain_error(request, bad_column, source, out);
        LinePlan plan = work.text_tables && workspace.tables != nullptr
                            ? tabulated_plan(request, work.fill_threads, workspace.tables)
                            : direct_plan(request);
        plan.vector_entries = plan.vector_entries && settings.vector_entries;
        if (work.workers >= 2 && workspace.blocks != nullptr && request.count >= 2)
            write_lines_in_parallel(plan, source, request.count, work.workers, workspace.blocks, out);
        else
            write_lines_here(plan, source, request.count, out);
    }
    flush_output(out);
    return out.error;
}

}  // namespace

int write_cluster(const RunRequest& request, std::uint16_t seed, OutputStream& out, RunSettings settings,
                  Workspace workspace) {
    return write_planned(request, seed, out, settings, plan_work(request, settings), workspace);
}

int generate_cluster(const RunRequest& request) {
    // Standard output's buffer, static rather than on a stack that a limit
    // may have made small; the buffer needs no clearing.
    static OutputStream out;
    const RunSettings settings{available_processors(), true, true, true};
    const WorkPlan work = plan_work(request, settings);
    // Working memory, mapped only when the plan uses it. The system may
    // refuse it under an address-space limit: the run then does without
    // tables or workers, which changes only its speed. It is given back when
    // the process ends.
    Workspace workspace;
    if (work.text_tables) workspace.tables = static_cast<char*>(map_zeroed(TABLE_STORAGE_SIZE));
    if (work.workers >= 2) workspace.blocks = static_cast<char*>(map_zeroed(BLOCK_STORAGE_SIZE));
    return write_planned(request, seed_from_clock(std::time(nullptr)), out, settings, work, workspace);
}

}  // namespace nubo
