// One generation run: its plan made within the threads and the memory it
// can have, then carried out; the object table on an output stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lines/workspace.hpp"
#include "nubo/records.hpp"
#include "run/run_plan.hpp"
#include "stream/output_stream.hpp"

namespace nubo {

// Returns the seed of a run started at clock reading seconds (since the
// epoch): its low 16 bits, so readings 65536 s apart give the same table.
constexpr std::uint16_t seed_from_clock(std::int64_t seconds) {
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(seconds));
}

// How a run ended, for the front end to report.
struct RunOutcome {
    int write_error = 0;        // the system's code for the failed write (see write_all), or 0
    bool domain_error = false;  // a non-finite bound ended the run
};

// Returns the settings of a run on processors processors (at least 1)
// whose main stack has stack_room bytes left (see main_stack_room): threads
// are started from the main thread, so a stack too small for a start
// leaves the run on that thread alone.
RunSettings machine_settings(int processors, std::size_t stack_room);

// A mapper: returns size bytes of zeroed memory, 64-byte aligned, or
// nullptr when it refuses, as map_zeroed does.
using MapMemory = void* (*)(std::size_t size);

// A plan with the working memory it uses.
struct FittedPlan {
    RunPlan plan;
    Workspace workspace;
};

// Returns the plan of request within settings whose memory the run can
// have, and workspace with that memory: what the plan uses and workspace
// lacks is asked of map, and a means whose memory map refuses is given up
// and the run planned again, until the plan has all it uses. Parts of
// workspace the plan does not use are kept as they are.
FittedPlan plan_within_memory(const RunRequest& request, RunSettings settings, Workspace workspace, MapMemory map);

// Writes plan's objects, drawn from a source seeded with seed, for request
// to out, one line each, and flushes it; stops early once a write fails.
// Requires plan and workspace from plan_within_memory(request, ...). A
// non-finite bound ends the run at the first object's draw from it, the
// columns before it written and flushed.
RunOutcome carry_out(const RunPlan& plan, const RunRequest& request, std::uint16_t seed, OutputStream& out,
                     Workspace workspace);

// Plans and writes the table of request with seed to out, within settings
// and what workspace holds (a null part means the run does without);
// workspace is the caller's and outlives the call.
RunOutcome write_cluster(const RunRequest& request, std::uint16_t seed, OutputStream& out,
                         const RunSettings& settings, Workspace workspace);

// Writes the table of request drawn from a source seeded with seed to
// standard output, with as many threads as the machine offers: the run nubo
// makes at a clock reading with that seed.
RunOutcome write_seeded_cluster(const RunRequest& request, std::uint16_t seed);

// Reads the clock once and writes the table to standard output, as
// write_seeded_cluster does with the reading's seed.
RunOutcome generate_cluster(const RunRequest& request);

}  // namespace nubo
