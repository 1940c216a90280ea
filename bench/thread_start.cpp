// nubo_thread_start COUNT: starts COUNT helper threads that do nothing
// (0 to MAX_THREADS), joins them and exits, so that a whole process, timed
// against the same program with COUNT 0, shows what a run's threads cost it
// with this build's threads piece. That is what the plan's THREAD_NS stands
// for, and what a loop of starts inside one process understates: there the
// C library reuses the stacks and malloc arenas that a fresh process must
// set up.
#include <charconv>
#include <cstring>

#include "platform/threads.hpp"

namespace {

void idle(void*, int) {}

}  // namespace

int main(int argc, char** argv) {
    int count = -1;
    if (argc == 2) {
        const char* end = argv[1] + std::strlen(argv[1]);
        const auto [at, error] = std::from_chars(argv[1], end, count);
        if (error != std::errc{} || at != end) count = -1;
    }
    if (count < 0 || count > nubo::MAX_THREADS) return 2;
    // Static, as nubo's own thread handles are.
    static nubo::ThreadGroup group;
    const int started = nubo::start_threads(group, 0, count, idle, nullptr);
    nubo::join_threads(group);
    return started == count ? 0 : 1;
}
