// How a run goes about its work: drawing every value or copying from text
// tables, on this thread or on workers. Each way has a set-up cost and a
// cost per object; a run takes the one its count makes cheapest.
#pragma once

#include <cstdint>

#include "run/run_plan.hpp"

namespace nubo {

// What each part of a run costs, in nanoseconds, measured with nubo_micro
// (bench/micro.cpp, the benchmark named beside each) on an AMD EPYC virtual
// machine, on the standard workload's ranges. Only their ratios matter to a
// choice, and the choice is only a matter of speed: every plan writes the
// same table. A helper thread's cost depends on how the platform makes it:
// the threads piece states it (THREAD_NS, platform/threads.hpp), and the
// run's settings carry it.
inline constexpr double DIRECT_OBJECT_NS = 220;   // direct_lines: one line drawn and formatted
inline constexpr double COPY_OBJECT_NS = 4;       // tabulated_lines: one line copied from the tables
inline constexpr double TABLE_ENTRY_NS = 20;      // build_tables: one entry formatted
inline constexpr double PAGE_NS = 1300;           // touch_pages: the first touch of 4 KiB of fresh memory
// draw_integer/position_0_100 less draw_hardware/position_0_100: what a
// draw costs more where the extended arithmetic is done in software, as on
// every processor but x86.
inline constexpr double SOFTWARE_DRAW_NS = 2.5;

// A line's length for the estimates of memory touched; most tables have
// lines of 50 to 80 bytes.
inline constexpr double ESTIMATED_LINE_BYTES = 64;

// The run's facts that the costs depend on.
struct WorkLoad {
    std::int64_t count;    // objects, at least 1
    std::int64_t entries;  // of the text tables the ranges would have
    int processors;        // that the run may use, at least 1
    double thread_ns;      // one helper thread started and joined, more than 0
};

// Returns the estimated time of load done with means, in nanoseconds.
double estimated_ns(const WorkLoad& load, const Means& means);

// Returns the cheapest means for load with threads threads, 1 <= threads <=
// MAX_THREADS, filling tables or making blocks, tables and workers only
// where allowed.
Means cheapest_means(const WorkLoad& load, int threads, bool tables_allowed, bool workers_allowed);

}  // namespace nubo
