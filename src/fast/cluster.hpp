// The generation run: the object table on standard output.
#pragma once

#include <cstdint>

#include "fast/work_plan.hpp"
#include "fast/workspace.hpp"
#include "nubo/records.hpp"
#include "stream/output_stream.hpp"

namespace nubo {

// Returns the seed of a run started at clock reading seconds (since the
// epoch): its low 16 bits, so readings 65536 s apart give the same table.
constexpr std::uint16_t seed_from_clock(std::int64_t seconds) {
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(seconds));
}

// How a run may go about its work; the table is the same whatever they say.
struct RunSettings {
    int max_workers = 1;          // threads filling tables or formatting blocks of lines; 1: none
    bool text_tables = true;      // copy ready-made texts
    bool vector_entries = true;   // find table entries with the vector finder where it runs
    // Take the cheapest plan within these limits, as estimated for the
    // count; false: use every means allowed, whatever the count.
    bool cheapest = true;
};

// Returns how a run of request with settings goes about its work.
WorkPlan plan_work(const RunRequest& request, const RunSettings& settings);

// Writes request.count objects drawn from a source seeded with seed to out,
// one line each, and flushes it; stops early once a write fails. Returns 0,
// or the errno of the failed write. Tables and worker buffers are made in
// workspace; a null part of it means the run does without, whatever the
// plan. A non-finite
// bound ends the run at the first object's draw from it: the columns before
// it are flushed, then the Domain report ends the process.
int write_cluster(const RunRequest& request, std::uint16_t seed, OutputStream& out, RunSettings settings,
                  Workspace workspace);

// Reads the clock once and writes the table to standard output, with as
// many workers as the machine offers. Returns 0, or the errno of the failed
// write.
int generate_cluster(const RunRequest& request);

}  // namespace nubo
