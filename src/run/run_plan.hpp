// One run's decisions, made once and before anything is mapped or written:
// whether a bound ends the run, how the lines are made and on how many
// threads. The plan is plain data; the run carries it out as it stands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nubo/records.hpp"

namespace nubo {

// How a run may go about its work; the table is the same whatever they say.
struct RunSettings {
    // Threads that may fill tables or make blocks of lines, this one
    // included; the plan keeps within 1 to MAX_THREADS whatever is asked.
    int max_threads = 1;
    bool text_tables = true;     // copy ready-made texts
    bool workers = true;         // make blocks of lines on worker threads
    bool vector_entries = true;  // find table entries with the vector finder where it runs
    // Take the cheapest plan within these limits, as estimated for the
    // count; false: use every means allowed, whatever the count.
    bool cheapest = true;
};

// What a run uses to make its lines. Worker threads come two or more at a
// time, never one: a single worker would only hand its blocks to the writer
// that could have made them.
struct Means {
    bool text_tables = false;  // copy ready-made texts
    int fill_threads = 1;      // threads filling the tables, this one included
    int workers = 0;           // threads making blocks of lines; 0: this thread makes them all

    friend bool operator==(const Means&, const Means&) = default;
};

// Returns whether means has lines made on worker threads.
constexpr bool uses_workers(const Means& means) { return means.workers >= 2; }

struct RunPlan {
    std::int64_t count = 0;  // objects to write, 0 when there are none
    // The first column whose range has a non-finite bound, where the run
    // ends with the Domain report; QUANTITY_COUNT when every bound is finite
    // or no object is written.
    std::size_t domain_column = QUANTITY_COUNT;
    Means means;                // none at all when no line is written
    std::size_t slot_size = 0;  // of the text tables' entries, 0 without tables
    bool vector_entries = false;

    friend bool operator==(const RunPlan&, const RunPlan&) = default;
};

// Returns the plan of a run of request within settings.
RunPlan plan_run(const RunRequest& request, const RunSettings& settings);

}  // namespace nubo
