// nubo_reference: the generation run written the plain way, each value
// through printf with stdio's default buffering. It reads the arguments,
// seeds the source and draws exactly as nubo does, through the same
// functions, so the two differ only in how numbers become text and reach
// the output. That makes it the yardstick for nubo's speed and, byte for
// byte, for nubo's digits.
//
// The two tables agree while every fixed-notation value stays below 1e16 in
// magnitude. From there nubo writes 18 significant digits and then zeros,
// where printf writes every digit of the binary value, so the identity
// checks in run_benchmarks.py keep their bounds below that.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "arith/float_error.hpp"
#include "front/command_line.hpp"
#include "front/usage.hpp"
#include "run/carry_out.hpp"
#include "generator/draw.hpp"
#include "stream/output_stream.hpp"
#include "generator/random_source.hpp"
#include "nubo/exit_status.hpp"
#include "nubo/records.hpp"

namespace {

using nubo::ExitStatus;
using nubo::QUANTITY_COUNT;
using nubo::QuantityRange;
using nubo::RunRequest;

// x to m: the text before each number, its conversion and the
// text after it, so that neighbouring columns are separated by " \t " and
// every line ends in " \t4" before its newline.
constexpr const char* COLUMN_FORMATS[QUANTITY_COUNT] = {
    "%.2f \t",   // x
    " %.2f \t",  // y
    " %.2f \t",  // z
    " %.2f \t",  // vx
    " %.2f \t",  // vy
    " %.2f \t",  // vz
    " %e \t4",   // m
};

// A non-finite bound ends the run inside draw_in_range, which leaves the
// process at once without flushing stdio: push out the columns already
// written first, so that they stand in the output as nubo's do. A failed
// push is reported before the draw's own report, as nubo reports it.
void flush_before_fatal_draw() {
    if (std::fflush(stdout) == EOF) nubo::report_write_error(errno);
}

// Writes the table and flushes it. Returns 0, or the errno of the first
// write that failed; nothing more is drawn once one has.
int write_table(const RunRequest& request) {
    nubo::RandomSource source = nubo::seed_random(nubo::seed_from_clock(std::time(nullptr)));
    for (std::int64_t i = 0; i < request.count; ++i) {
        for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
            const QuantityRange range = request.ranges[q];
            if (!nubo::is_finite_range(range)) flush_before_fatal_draw();
            const double value = nubo::draw_in_range(source, range);
            if (std::printf(COLUMN_FORMATS[q], value) < 0) return errno;
        }
        if (std::putchar('\n') == EOF) return errno;
    }
    return std::fflush(stdout) == EOF ? errno : 0;
}

// Returns 0, or the errno of the write that failed.
int write_usage() {
    const std::size_t size = nubo::USAGE_TEXT.size();
    if (std::fwrite(nubo::USAGE_TEXT.data(), 1, size, stdout) != size) return errno;
    return std::fflush(stdout) == EOF ? errno : 0;
}

}  // namespace

int main(int argc, char** argv) {
    nubo::setup_float_environment();
    const int error = argc == nubo::ARGUMENT_VECTOR_SIZE ? write_table(nubo::read_request(argv)) : write_usage();
    if (error == 0) return static_cast<int>(ExitStatus::success);
    nubo::report_write_error(error);
    return static_cast<int>(ExitStatus::write_error);
}
