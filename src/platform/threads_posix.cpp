// POSIX threads, which let the stack size be chosen; std::thread does not.
#include "platform/threads.hpp"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>

#include <pthread.h>

namespace nubo {

const double THREAD_NS = SIZED_THREAD_NS;

namespace {

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a pthread_t must fit a handle");

// Copying bytes works whether pthread_t is an integer or a pointer; the zero start defines any
// bytes a narrower pthread_t leaves unwritten.
std::uintptr_t to_handle(pthread_t thread) {
    std::uintptr_t handle = 0;
    std::memcpy(&handle, &thread, sizeof thread);
    return handle;
}

pthread_t from_handle(std::uintptr_t handle) {
    pthread_t thread;
    std::memcpy(&thread, &handle, sizeof thread);
    return thread;
}

void* run_start(void* argument) {
    const auto* start = static_cast<const ThreadGroup::Start*>(argument);
    start->body(start->context, start->index);
    return nullptr;
}

}  // namespace

int start_threads(ThreadGroup& group, int first, int last, ThreadBody body, void* context) {
    assert(0 <= first && first <= last && last <= MAX_THREADS);
    group.first = first;
    group.started = first;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return first;
    // pthread_attr_setstacksize rejects sizes below PTHREAD_STACK_MIN, and a rejection here would
    // mean no helpers at all.
    const std::size_t stack = std::max(THREAD_STACK_SIZE, static_cast<std::size_t>(PTHREAD_STACK_MIN));
    if (::pthread_attr_setstacksize(&attributes, stack) == 0) {
        for (int i = first; i < last; ++i) {
            // Filled in before pthread_create, since the new thread may read it at once through
            // run_start's pointer into group.
            group.starts[i] = {body, context, i};
            pthread_t thread;
            // Stopping at the first refusal keeps the started indices contiguous: with first 1 and
            // last 4, a refusal at 2 returns 2, leaving shares 2 and 3 to the caller.
            if (::pthread_create(&thread, &attributes, run_start, &group.starts[i]) != 0) break;
            group.handles[i] = to_handle(thread);
            group.started = i + 1;
        }
    }
    ::pthread_attr_destroy(&attributes);
    return group.started;
}

void join_threads(ThreadGroup& group) {
    for (int i = group.first; i < group.started; ++i)
        ::pthread_join(from_handle(group.handles[i]), nullptr);
    // Empties the range, so a repeated call joins nothing; joining a pthread_t twice is undefined.
    group.started = group.first;
}

}  // namespace nubo
