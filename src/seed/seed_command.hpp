// nubo-seed's command line: which seeds make a table, and any seed's table.
#pragma once

#include <string_view>

namespace nubo {

// nubo-seed's exit statuses. A run of nubo's arithmetic that ends with an
// error report exits with nubo's status 3 (ExitStatus::float_error).
enum class SeedStatus : int {
    // Seeds were found and listed, the table was written, or the usage
    // text was shown.
    success = 0,
    // No seed's table begins with the file's lines.
    no_seed = 1,
    // Standard output refused a write (nubo's status for it).
    write_error = 1,
    // SEED is no whole number from 0 to 65535, or FILE cannot be read or
    // holds no whole line.
    bad_input = 2,
};

// Entries of nubo-seed's argument vector: the program name, the command,
// FILE or SEED, and nubo's fifteen arguments.
inline constexpr int SEED_ARGUMENT_VECTOR_SIZE = 3 + 15;

inline constexpr std::string_view SEED_USAGE_TEXT =
    "nubo-seed: which seed made a table of nubo's, and the table of any seed\n"
    "Usage: nubo-seed of FILE NOBJ x0 x1 y0 y1 z0 z1 vx0 vx1 vy0 vy1 vz0 vz1 m0 m1\n"
    "       nubo-seed table SEED NOBJ x0 x1 y0 y1 z0 z1 vx0 vx1 vy0 vy1 vz0 vz1 m0 m1\n"
    "       nubo-seed apart K NOBJ\n"
    "       nubo-seed overlap S T NOBJ\n"
    "  of     prints each seed (0 to 65535) whose table with these arguments\n"
    "         begins with every whole line of FILE (- for standard input): the\n"
    "         seed, a clock reading with that seed, and the faketime command\n"
    "         that makes nubo write the table again\n"
    "  table  writes the table of SEED with these arguments, byte for byte what\n"
    "         nubo writes at a clock reading whose low 16 bits are SEED\n"
    "  apart  prints K seeds whose tables of NOBJ objects pairwise share no\n"
    "         draw, each with its position on the generator's cycle of 2^31\n"
    "         draws; status 1 and the largest such K when K is more\n"
    "  overlap\n"
    "         says how many draws the tables of NOBJ objects of seeds S and T\n"
    "         share, and where one begins inside the other; status 1 if any\n"
    "NOBJ x0 ... m1 are nubo's fifteen arguments, read as nubo reads them.\n"
    "Exit status: 0 found or written, 1 no seed matches or a write error,\n"
    "2 a bad SEED or FILE, 3 nubo's arithmetic error; apart and overlap:\n"
    "0 listed or none shared, 1 too few or some shared, 2 a bad argument,\n"
    "4 a write error.\n";

// Runs nubo-seed on its argument vector and returns the exit status; any
// error has been reported on standard error by then.
int run_seed_command(int argc, const char* const* argv);

}  // namespace nubo
