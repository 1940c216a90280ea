#include "generator/cluster.hpp"

#include <cmath>
#include <ctime>

#include "arith/float_error.hpp"
#include "generator/columns.hpp"
#include "generator/draw.hpp"
#include "generator/object_lines.hpp"
#include "generator/parallel_lines.hpp"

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
    for (std::size_t q = 0; q < bad_column; ++q) {
        char* start = reserve_output(out, MAX_COLUMN_CHARS);
        commit_output(out, write_column_piece(q, draw_in_range(source, request.ranges[q]), start));
        // The piece runs on to the next column's leading text, which this
        // line never reaches.
        if (q + 1 == bad_column) out.length -= COLUMN_FORMATS[bad_column].before.size();
    }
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

int write_cluster(const RunRequest& request, std::uint16_t seed, OutputStream& out, RunSettings settings) {
    RandomSource source = seed_random(seed);
    if (request.count > 0) {
        const std::size_t bad_column = first_non_finite_column(request);
        if (bad_column < QUANTITY_COUNT) write_until_domain_error(request, bad_column, source, out);
        LinePlan plan = settings.text_tables ? plan_lines(request, request.count, settings.max_workers)
                                             : direct_plan(request);
        plan.vector_entries = settings.vector_entries && has_vector_entries();
        const int workers = worker_count(plan, request.count, settings.max_workers);
        if (workers >= 2)
            write_lines_in_parallel(plan, source, request.count, workers, out);
        else
            write_lines_here(plan, source, request.count, out);
    }
    flush_output(out);
    return out.error;
}

int generate_cluster(const RunRequest& request) {
    OutputStream out;  // standard output; the buffer needs no clearing
    return write_cluster(request, seed_from_clock(std::time(nullptr)), out, {available_processors(), true, true});
}

}  // namespace nubo
