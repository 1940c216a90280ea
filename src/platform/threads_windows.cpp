// Windows threads through the C runtime's _beginthreadex, which sets up the
// runtime's per-thread state; the stack size is a reservation, so a helper's
// address space is our size and not the executable's default of 2 MiB.
#include "platform/threads.hpp"

#include <cassert>

#include "platform/float_control.hpp"

#include <process.h>
#include <windows.h>

namespace nubo {

const double THREAD_NS = SIZED_THREAD_NS;

namespace {

unsigned __stdcall run_start(void* argument) {
    // A new Windows thread does not inherit its creator's floating-point
    // control: it starts at the x64 ABI's 53-bit x87 precision, in which a
    // helper filling a text table would draw other values than this thread.
    set_float_control();
    const auto* start = static_cast<const ThreadGroup::Start*>(argument);
    start->body(start->context, start->index);
    return 0;
}

}  // namespace

int start_threads(ThreadGroup& group, int first, int last, ThreadBody body, void* context) {
    assert(0 <= first && first <= last && last <= MAX_THREADS);
    group.first = first;
    group.started = first;
    static_assert(THREAD_STACK_SIZE <= 0xFFFFFFFFu);
    for (int i = first; i < last; ++i) {
        group.starts[i] = {body, context, i};
        const std::uintptr_t thread = ::_beginthreadex(nullptr, static_cast<unsigned>(THREAD_STACK_SIZE), run_start,
                                                       &group.starts[i], STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread == 0) break;
        group.handles[i] = thread;
        group.started = i + 1;
    }
    return group.started;
}

void join_threads(ThreadGroup& group) {
    for (int i = group.first; i < group.started; ++i) {
        const auto handle = reinterpret_cast<HANDLE>(group.handles[i]);
        ::WaitForSingleObject(handle, INFINITE);
        ::CloseHandle(handle);
    }
    group.started = group.first;
}

}  // namespace nubo
