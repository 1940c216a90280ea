// The affinity mask, which taskset and container CPU sets narrow, rather
// than the processors the machine has.
#include "platform/processors.hpp"

#include <sched.h>

namespace nubo {

int available_processors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

}  // namespace nubo
