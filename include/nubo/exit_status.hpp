// The exit statuses of both programs, named once. nubo's are few because it
// rejects nothing; nubo-seed answers questions, so each of its outcomes has
// a status of its own that a script can tell apart.
#pragma once

namespace nubo {

// nubo's statuses.
enum class ExitStatus : int {
    // The table was written in full, or the usage text was shown.
    success = 0,
    // Standard output refused a write; the table is incomplete.
    write_error = 1,
    // An invalid operation or an overflow ended the run.
    float_error = 3,
};

// nubo-seed's statuses, the same for every command.
enum class SeedStatus : int {
    // Seeds were found and listed, the table was written, every argument
    // was read in full and nubo would write its table, two tables share no
    // draw, or the usage text was shown.
    success = 0,
    // The answer is no: no seed's table begins with the file's lines, an
    // argument is not read in full or nubo would not write its table, fewer
    // seeds than asked for have tables that share no draw, or two tables
    // share draws (as cmp says "differ").
    answer_no = 1,
    // SEED, S, T or K is no whole number in its range, or FILE cannot be
    // read or holds no whole line.
    bad_input = 2,
    // nubo's arithmetic ended the run, with nubo's own report and status.
    float_error = static_cast<int>(ExitStatus::float_error),
    // Standard output refused a write; the answer is incomplete.
    write_error = 4,
    // The system refused the memory a command works in.
    no_memory = 5,
};

}  // namespace nubo
