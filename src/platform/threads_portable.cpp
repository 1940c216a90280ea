// std::thread, on systems without POSIX threads: the stack size is then the
// system's choice.
#include "platform/threads.hpp"

#include <cassert>
#include <new>
#include <system_error>
#include <thread>

namespace nubo {

// Each std::thread sets up its stack and a malloc arena anew: see
// STD_THREAD_NS.
const double THREAD_NS = STD_THREAD_NS;

// Keeps each std::thread on the heap with its pointer held as an integer in the group, which
// join_threads turns back, joins and deletes. The lambda captures the slot's address, not i, which
// moves on while the thread runs.
int start_threads(ThreadGroup& group, int first, int last, ThreadBody body, void* context) {
    assert(0 <= first && first <= last && last <= MAX_THREADS);
    group.first = first;
    group.started = first;
    for (int i = first; i < last; ++i) {
        group.starts[i] = {body, context, i};
        const ThreadGroup::Start* start = &group.starts[i];
        try {
            auto* thread = new std::thread([start] { start->body(start->context, start->index); });
            group.handles[i] = reinterpret_cast<std::uintptr_t>(thread);
        } catch (const std::system_error&) {
            // The new expression frees its memory when the constructor throws, and started stays
            // at i, so the unfilled handle is never joined.
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
        group.started = i + 1;
    }
    return group.started;
}

void join_threads(ThreadGroup& group) {
    for (int i = group.first; i < group.started; ++i) {
        auto* thread = reinterpret_cast<std::thread*>(group.handles[i]);
        thread->join();
        delete thread;
    }
    // Emptied, so a second call touches no deleted thread.
    group.started = group.first;
}

}  // namespace nubo
