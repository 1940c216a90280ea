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

// What one helper thread costs a run, started and joined, in nanoseconds,
// by the kind of thread. The run's plan weighs it against the work a thread
// takes over (run/cost_model.hpp), so a dearer thread is started only for
// a longer run.
//
// A thread with a stack of our size (POSIX threads, Windows):
// thread_start_join/8 of nubo_micro.
inline constexpr double SIZED_THREAD_NS = 20000;
// A std::thread, counted at twice the first: started in fresh processes
// (bench/thread_start.cpp, which figure 14 times), it took 1.6 to 1.9 times
// as long. Its stack is mapped at the size of the process's stack limit
// (8 MiB on Linux) and unmapped after it beyond the C library's cache, and
// its start record, freed on the new thread, makes that thread's first free
// set up a malloc arena of its own. A loop of starts in one process hides
// both, the stacks and arenas being reused.
inline constexpr double STD_THREAD_NS = 40000;

// The cost of the threads that start_threads makes: one of the above,
// stated by the implementation that the build links.
extern const double THREAD_NS;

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
