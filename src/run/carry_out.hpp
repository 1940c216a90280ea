// One generation run: the request checked, its plan made, the workspace
// taken and the plan carried out; the object table on an output stream.
#pragma once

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

// Returns settings without the means whose memory workspace lacks.
RunSettings within_workspace(RunSettings settings, Workspace workspace);

// Returns whether workspace holds all the memory plan uses.
bool has_memory(const RunPlan& plan, Workspace workspace);

// Returns workspace with the memory plan uses and it lacks mapped; a part
// the system refuses is left null.
Workspace take_workspace(const RunPlan& plan, Workspace workspace);

// Writes plan's objects, drawn from a source seeded with seed, for request
// to out, one line each, and flushes it; stops early once a write fails.
// Requires plan from plan_run(request, ...) and has_memory(plan,
// workspace). A non-finite bound ends the run at the first object's draw from
// it, the columns before it written and flushed.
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
