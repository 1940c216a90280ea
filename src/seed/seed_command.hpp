// nubo-seed's command line: which seeds make a table, any seed's table, and
// what nubo reads in its arguments.
#pragma once

#include <string_view>

namespace nubo {

// Entries of nubo-seed's argument vector: the program name, the command,
// FILE or SEED, and nubo's fifteen arguments; read has no FILE or SEED.
inline constexpr int SEED_ARGUMENT_VECTOR_SIZE = 3 + 15;
inline constexpr int READ_ARGUMENT_VECTOR_SIZE = SEED_ARGUMENT_VECTOR_SIZE - 1;

// The usage text's lines, each to be followed by NEWLINE.
inline constexpr std::string_view SEED_USAGE_LINES[] = {
    "nubo-seed: which seed made a table of nubo's, the table of any seed, seeds",
    "whose tables share no draw, and what nubo reads in its arguments",
    "Usage: nubo-seed of FILE NOBJ x0 x1 y0 y1 z0 z1 vx0 vx1 vy0 vy1 vz0 vz1 m0 m1",
    "       nubo-seed table SEED NOBJ x0 x1 y0 y1 z0 z1 vx0 vx1 vy0 vy1 vz0 vz1 m0 m1",
    "       nubo-seed read NOBJ x0 x1 y0 y1 z0 z1 vx0 vx1 vy0 vy1 vz0 vz1 m0 m1",
    "       nubo-seed apart K NOBJ",
    "       nubo-seed overlap S T NOBJ",
    "  of     prints each seed (0 to 65535) whose table with these arguments",
    "         begins with every whole line of FILE (- for standard input): the",
    "         seed, a clock reading with that seed, the faketime command that",
    "         makes nubo write the table again, and after a # the nubo-seed",
    "         table command that writes it without faketime",
    "  table  writes the table of SEED with these arguments, byte for byte what",
    "         nubo writes at a clock reading whose low 16 bits are SEED",
    "  read   shows what nubo does with these arguments: the count, each bound",
    "         as stored, the values of each column, and every argument that is",
    "         not read in full",
    "  apart  prints K seeds whose tables of NOBJ objects pairwise share no",
    "         draw, each with its position on the generator's cycle of 2^31",
    "         draws; status 1 and the largest such K when K is more",
    "  overlap",
    "         says how many draws the tables of NOBJ objects of seeds S and T",
    "         share, and where one begins inside the other; status 1 if any",
    "NOBJ x0 ... m1 are nubo's fifteen arguments, read as nubo reads them.",
    "Exit status: 0 found, written, read in full with a table nubo writes,",
    "listed, or none shared; 1 the answer is no: no seed matches, an argument",
    "not read in full or no table in full, too few seeds, or draws shared;",
    "2 a bad SEED, S, T, K or FILE; 3 nubo's arithmetic error; 4 a write",
    "error; 5 no memory to work in.",
};

// Runs nubo-seed on its argument vector and returns the exit status; any
// error has been reported on standard error by then.
int run_seed_command(int argc, const char* const* argv);

}  // namespace nubo
