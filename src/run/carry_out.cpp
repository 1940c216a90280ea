#include "run/carry_out.hpp"

#include <algorithm>
#include <cassert>
#include <ctime>

#include "lines/parallel_lines.hpp"
#include "lines/copy_lines.hpp"
#include "lines/line_plan.hpp"
#include "generator/object_lines.hpp"
#include "platform/memory.hpp"
#include "platform/processors.hpp"
#include "platform/stack.hpp"
#include "platform/threads.hpp"

namespace nubo {
namespace {

// Writes the columns before the non-finite one and makes sure they reach
// the output.
void write_until_domain_error(const RunRequest& request, std::size_t bad_column, RandomSource& source,
                              OutputStream& out) {
    char* start = reserve_output(out, bad_column * MAX_COLUMN_CHARS);
    commit_output(out, static_cast<std::size_t>(write_drawn_columns(request, source, bad_column, start) - start));
    flush_output(out);
}

// Fills the output buffer with as many whole lines as fit, flushing it when
// not one more does.
void write_lines_here(const LinePlan& plan, RandomSource& source, std::int64_t count, OutputStream& out) {
    while (count > 0 && output_error(out) == 0) {
        const std::size_t room = output_room(out);
        std::int64_t lines = std::min(count, lines_fitting(plan, room));
        if (lines == 0) {
            flush_output(out);
            continue;
        }
        char* start = reserve_output(out, room);
        commit_output(out, static_cast<std::size_t>(write_object_lines(plan, source, lines, start) - start));
        count -= lines;
    }
}

}  // namespace

RunSettings within_workspace(RunSettings settings, Workspace workspace) {
    settings.text_tables = settings.text_tables && workspace.tables != nullptr;
    settings.workers = settings.workers && workspace.blocks != nullptr;
    return settings;
}

bool has_memory(const RunPlan& plan, Workspace workspace) {
    return (!plan.text_tables || workspace.tables != nullptr) && (plan.workers < 2 || workspace.blocks != nullptr);
}

Workspace take_workspace(const RunPlan& plan, Workspace workspace) {
    if (plan.text_tables && workspace.tables == nullptr)
        workspace.tables = static_cast<char*>(map_zeroed(TABLE_STORAGE_SIZE));
    if (plan.workers >= 2 && workspace.blocks == nullptr)
        workspace.blocks = static_cast<char*>(map_zeroed(BLOCK_STORAGE_SIZE));
    return workspace;
}

RunOutcome carry_out(const RunPlan& plan, const RunRequest& request, std::uint16_t seed, OutputStream& out,
                     Workspace workspace) {
    assert(has_memory(plan, workspace));
    RandomSource source = seed_random(seed);
    if (plan.domain_column < QUANTITY_COUNT) {
        write_until_domain_error(request, plan.domain_column, source, out);
        return {output_error(out), true};
    }
    if (plan.count > 0) {
        const LinePlan lines = plan.text_tables
                                   ? tabulated_plan(request, plan.slot_size, plan.fill_threads, workspace.tables,
                                                    plan.vector_entries)
                                   : direct_plan(request);
        if (plan.workers >= 2)
            write_lines_in_parallel(lines, source, plan.count, plan.workers, workspace.blocks, out);
        else
            write_lines_here(lines, source, plan.count, out);
    }
    flush_output(out);
    return {output_error(out), false};
}

RunOutcome write_cluster(const RunRequest& request, std::uint16_t seed, OutputStream& out,
                         const RunSettings& settings, Workspace workspace) {
    return carry_out(plan_run(request, within_workspace(settings, workspace)), request, seed, out, workspace);
}

RunOutcome write_seeded_cluster(const RunRequest& request, std::uint16_t seed) {
    // Standard output's buffer, static rather than on a stack that a limit
    // may have made small; the buffer needs no clearing.
    static OutputStream out;
    // Threads are started from this thread, whose stack a limit may have
    // left too small for that: the run then goes without them.
    const int processors = available_processors();
    const bool threads_fit = processors < 2 || main_stack_room() >= THREAD_START_STACK;
    RunSettings settings{.max_threads = threads_fit ? processors : 1};
    RunPlan plan = plan_run(request, settings);
    // Working memory, mapped only when the plan uses it. The system may
    // refuse it under an address-space limit: the run is then planned again
    // without the means refused, which changes only its speed, and carried
    // out only once its plan has all its memory. It is given back when the
    // process ends.
    Workspace workspace = take_workspace(plan, {});
    while (!has_memory(plan, workspace)) {
        // Only what was refused is given up: a part the plan did not use
        // was never asked for.
        if (plan.text_tables && workspace.tables == nullptr) settings.text_tables = false;
        if (plan.workers >= 2 && workspace.blocks == nullptr) settings.workers = false;
        plan = plan_run(request, settings);
        workspace = take_workspace(plan, workspace);
    }
    return carry_out(plan, request, seed, out, workspace);
}

RunOutcome generate_cluster(const RunRequest& request) {
    return write_seeded_cluster(request, seed_from_clock(std::time(nullptr)));
}

}  // namespace nubo
