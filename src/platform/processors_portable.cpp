/*
 * Takes the processor count from the standard library, turning unknown into 1.
 */
#include "platform/processors.hpp"

#include <thread>

namespace nubo {

int available_processors() {
    const unsigned count = std::thread::hardware_concurrency();  // 0: unknown
    return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace nubo
