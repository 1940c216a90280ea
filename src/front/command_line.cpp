/*
 * Turns the argument vector into a request, runs the generator and maps its outcome to an exit
 * status; the usage text shares that last step.
 */
#include "front/command_line.hpp"

#include "arith/float_error.hpp"
#include "front/read_number.hpp"
#include "front/usage.hpp"
#include "stream/output_stream.hpp"

namespace nubo {

RunRequest read_request(const char* const* argv) {
    RunRequest request{};
    request.count = read_count(argv[1]);
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        // Column q owns two neighbouring entries: q = 6 reads argv[14] and argv[15].
        request.ranges[q].lo = read_bound(argv[2 + 2 * q]);
        request.ranges[q].hi = read_bound(argv[3 + 2 * q]);
    }
    return request;
}

ExitStatus report_outcome(RunOutcome outcome) {
    if (outcome.write_error != 0) report_write_error(outcome.write_error);
    if (outcome.domain_error) fatal_float_error(FloatErrorKind::domain);
    return outcome.write_error == 0 ? ExitStatus::success : ExitStatus::write_error;
}

ExitStatus run_command_line(int argc, const char* const* argv) {
    // This check must precede read_request, which indexes argv without looking at argc.
    if (argc != ARGUMENT_VECTOR_SIZE) return report_outcome({print_usage(), false});
    return report_outcome(generate_cluster(read_request(argv)));
}

}  // namespace nubo
