// Starting helper threads that the system may refuse.
#pragma once

#include <system_error>
#include <thread>

namespace nubo {

// Starts job(i) on threads[i] for i from first up to last - 1 and returns
// the index after the last one started. The system may refuse a thread (a
// limit on processes, say); the caller then does the refused share itself.
template <typename Job>
int start_threads(std::thread* threads, int first, int last, const Job& job) {
    int i = first;
    for (; i < last; ++i) {
        try {
            threads[i] = std::thread(job, i);
        } catch (const std::system_error&) {
            break;
        }
    }
    return i;
}

}  // namespace nubo
