// The command line: fifteen arguments into a request, a request into a table.
#pragma once

#include "nubo/exit_status.hpp"
#include "nubo/records.hpp"
#include "run/carry_out.hpp"

namespace nubo {

// Number of argument-vector entries of a run: the program name, NOBJ and the
// fourteen bounds x0 x1 ... m0 m1.
inline constexpr int ARGUMENT_VECTOR_SIZE = 1 + 1 + 2 * static_cast<int>(QUANTITY_COUNT);

// Returns the request that argv[1..15] spell; requires ARGUMENT_VECTOR_SIZE
// entries. The bounds are read in order, so an overflowing one ends the run
// before any later one is looked at.
RunRequest read_request(const char* const* argv);

// Reports how a run ended and returns its exit status: a write error is
// reported first, then a Domain error, which ends the process with the
// arithmetic error's status.
ExitStatus report_outcome(RunOutcome outcome);

// Runs the program on its argument vector: the usage text for any count of
// entries but ARGUMENT_VECTOR_SIZE, else the generation run. Returns the
// exit status; a write error has been reported on standard error by then.
ExitStatus run_command_line(int argc, const char* const* argv);

}  // namespace nubo
