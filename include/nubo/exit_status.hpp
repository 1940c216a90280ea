// The process's exit statuses, named once.
#pragma once

namespace nubo {

enum class ExitStatus : int {
    // The table was written in full, or the usage text was shown.
    success = 0,
    // Standard output refused a write; the table is incomplete.
    write_error = 1,
    // An invalid operation or an overflow ended the run.
    float_error = 3,
};

// nubo-seed's exit statuses, each outcome its own, as its apart and overlap
// commands give them.
enum class SeedExitStatus : int {
    // The seeds were listed, or the tables share no draw.
    success = 0,
    // The answer is no: fewer seeds than asked for have tables that share
    // no draw, or the two tables share draws (as cmp says "differ").
    answer_no = 1,
    // A SEED, K or NOBJ that is no whole number in its range.
    bad_arguments = 2,
    // An invalid operation or an overflow ended nubo's run (ExitStatus::float_error).
    float_error = 3,
    // Standard output refused a write; the answer is incomplete.
    write_error = 4,
};

}  // namespace nubo
