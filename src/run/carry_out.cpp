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

// The parts of the working memory a plan uses and a workspace lacks.
struct MissingMemory {
    bool tables = false;
    bool blocks = false;
};

MissingMemory missing_memory(const RunPlan& plan, Workspace workspace) {
    return {plan.means.text_tables && workspace.tables == nullptr,
            uses_workers(plan.means) && workspace.blocks == nullptr};
}

bool lacks_any(MissingMemory missing) { return missing.tables || missing.blocks; }

// Asks map for what plan uses and workspace lacks, and returns what is
// still missing: the parts map refused.
MissingMemory map_missing(const RunPlan& plan, Workspace& workspace, MapMemory map) {
    const MissingMemory missing = missing_memory(plan, workspace);
    if (missing.tables) workspace.tables = static_cast<char*>(map(TABLE_STORAGE_SIZE));
    if (missing.blocks) workspace.blocks = static_cast<char*>(map(BLOCK_STORAGE_SIZE));
    return missing_memory(plan, workspace);
}

// The mapper of a run whose workspace is all it may have.
void* refuse_memory(std::size_t) { return nullptr; }

}  // namespace

RunSettings machine_settings(int processors, std::size_t stack_room) {
    const bool threads_fit = processors < 2 || stack_room >= THREAD_START_STACK;
    return RunSettings{.max_threads = threads_fit ? processors : 1};
}

FittedPlan plan_within_memory(const RunRequest& request, RunSettings settings, Workspace workspace, MapMemory map) {
    RunPlan plan = plan_run(request, settings);
    MissingMemory missing = map_missing(plan, workspace, map);
    while (lacks_any(missing)) {
        // Only what was refused is given up: a part the plan did not use
        // was never asked for.
        if (missing.tables) settings.text_tables = false;
        if (missing.blocks) settings.workers = false;
        plan = plan_run(request, settings);
        missing = map_missing(plan, workspace, map);
    }
    return {plan, workspace};
}

RunOutcome carry_out(const RunPlan& plan, const RunRequest& request, std::uint16_t seed, OutputStream& out,
                     Workspace workspace) {
    assert(!lacks_any(missing_memory(plan, workspace)));
    RandomSource source = seed_random(seed);
    if (plan.domain_column < QUANTITY_COUNT) {
        write_until_domain_error(request, plan.domain_column, source, out);
        return {output_error(out), true};
    }
    if (plan.count > 0) {
        const LinePlan lines = plan.means.text_tables
                                   ? tabulated_plan(request, plan.slot_size, plan.means.fill_threads,
                                                    workspace.tables, plan.vector_entries)
                                   : direct_plan(request);
        if (uses_workers(plan.means))
            write_lines_in_parallel(lines, source, plan.count, plan.means.workers, workspace.blocks, out);
        else
            write_lines_here(lines, source, plan.count, out);
    }
    flush_output(out);
    return {output_error(out), false};
}

RunOutcome write_cluster(const RunRequest& request, std::uint16_t seed, OutputStream& out,
                         const RunSettings& settings, Workspace workspace) {
    const FittedPlan fitted = plan_within_memory(request, settings, workspace, refuse_memory);
    return carry_out(fitted.plan, request, seed, out, fitted.workspace);
}

RunOutcome write_seeded_cluster(const RunRequest& request, std::uint16_t seed) {
    // Standard output's buffer, static rather than on a stack that a limit
    // may have made small; the buffer needs no clearing.
    static OutputStream out;
    const RunSettings settings = machine_settings(available_processors(), main_stack_room());
    // Working memory, mapped only when the plan uses it. The system may
    // refuse it under an address-space limit: the run then goes without the
    // means refused, which changes only its speed. It is given back when
    // the process ends.
    const FittedPlan fitted = plan_within_memory(request, settings, {}, map_zeroed);
    return carry_out(fitted.plan, request, seed, out, fitted.workspace);
}

RunOutcome generate_cluster(const RunRequest& request) {
    return write_seeded_cluster(request, seed_from_clock(std::time(nullptr)));
}

}  // namespace nubo
