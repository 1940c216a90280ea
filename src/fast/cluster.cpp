#include "fast/cluster.hpp"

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

// An entry costs less than half of what a value drawn and formatted directly
// costs, so the tables pay once the values reach half of the entries.
bool text_tables_pay(const RunRequest& request, std::int64_t count) {
    constexpr auto values_per_entry_share = static_cast<std::int64_t>(2 * QUANTITY_COUNT);
    return count >= (table_entries(request) + values_per_entry_share - 1) / values_per_entry_share;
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

int write_cluster(const RunRequest& request, std::uint16_t seed, OutputStream& out, RunSettings settings,
                  Workspace workspace) {
    RandomSource source = seed_random(seed);
    if (request.count > 0) {
        const std::size_t bad_column = first_non_finite_column(request);
        if (bad_column < QUANTITY_COUNT) write_until_domain_error(request, bad_column, source, out);
        const bool tables = settings.text_tables && workspace.tables != nullptr &&
                            text_tables_pay(request, request.count);
        LinePlan plan = tables ? tabulated_plan(request, settings.max_workers, workspace.tables)
                               : direct_plan(request);
        plan.vector_entries = plan.vector_entries && settings.vector_entries;
        const int workers = workspace.blocks != nullptr ? worker_count(plan, request.count, settings.max_workers) : 0;
        if (workers >= 2)
            write_lines_in_parallel(plan, source, request.count, workers, workspace.blocks, out);
        else
            write_lines_here(plan, source, request.count, out);
    }
    flush_output(out);
    return out.error;
}

int generate_cluster(const RunRequest& request) {
    // Standard output's buffer, static rather than on a stack that a limit
    // may have made small; the buffer needs no clearing.
    static OutputStream out;
    // Working memory that the system may refuse under an address-space
    // limit: the run then does without tables or workers, which changes only
    // its speed. It is given back when the process ends.
    Workspace workspace;
    if (request.count > 0) {
        workspace.tables = static_cast<char*>(map_zeroed(TABLE_STORAGE_SIZE));
        workspace.blocks = static_cast<char*>(map_zeroed(BLOCK_STORAGE_SIZE));
    }
    return write_cluster(request, seed_from_clock(std::time(nullptr)), out, {available_processors(), true, true},
                         workspace);
}

}  // namespace nubo
