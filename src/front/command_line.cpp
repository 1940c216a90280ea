#include "front/command_line.hpp"

#include "front/read_number.hpp"
#include "front/usage.hpp"
#include "fast/cluster.hpp"
#include "stream/output_stream.hpp"

namespace nubo {

RunRequest read_request(const char* const* argv) {
    RunRequest request{};
    request.count = read_count(argv[1]);
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        request.ranges[q].lo = read_bound(argv[2 + 2 * q]);
        request.ranges[q].hi = read_bound(argv[3 + 2 * q]);
    }
    return request;
}

ExitStatus run_command_line(int argc, const char* const* argv) {
    const int error = argc == ARGUMENT_VECTOR_SIZE ? generate_cluster(read_request(argv)) : print_usage();
    if (error == 0) return ExitStatus::success;
    report_write_error(error);
    return ExitStatus::write_error;
}

}  // namespace nubo
