// Helper threads that the system may refuse, with stacks of our own size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nubo {

// No group holds more threads than this.
inline constexpr int MAX_THREADS = 8;

// Every helper thread gets a stack of this size, whatever the stack limit
// of the process says: the work on a helper is a fixed loop with small
// locals, and a small stack keeps a run within tight address-space limits.
inline constexpr std::size_t THREAD_STACK_SIZE = 256 * 1024;

// What start_threads may need of its caller's stack, with room to spare:
// the C library's and the loader's frames for a thread's stack and its
// thread-local storage, and the whole vector register state that the
// loader saves there when it binds one of the C library's own calls on
// first use (2.7 KB with AVX-512). A run's deepest thread start reaches
// 4.2 KiB below its entry on x86-64 with AVX-512 and glibc 2.36.
inline constexpr std::size_t THREAD_START_STACK = 16 * 1024;

using ThreadBody = void (*)(void* context, int index);

// The threads of one start_threads call. Plain data: the handles are the
// platform's own, held as integers.
struct ThreadGroup {
    struct Start {
        ThreadBody body;
        void* context;
        int index;
    };
    int first = 0;
    int started = 0;  // the index after the last thread started
    Start starts[MAX_THREADS];
    std::uintptr_t handles[MAX_THREADS];
};

// Starts body(context, i) on a thread of its own for i from first up to
// last - 1, 0 <= first <= last <= MAX_THREADS, and returns the index after
// the last one started. The system may refuse a thread (a limit on
// processes or on memory, say); the caller then does the refused share
// itself. group must stay in place until join_threads. Each thread runs
// with set_float_control's settings (platform/float_control.hpp), those of
// a thread that has set up the environment: Linux hands its creator's on,
// Windows starts a thread afresh.
int start_threads(ThreadGroup& group, int first, int last, ThreadBody body, void* context);

// Waits for every thread of group to end.
void join_threads(ThreadGroup& group);

}  // namespace nubo
