/*
 * Sets up the floating-point environment before the command does any arithmetic.
 */
#include "arith/float_error.hpp"
#include "seed/seed_command.hpp"

int main(int argc, char** argv) {
    nubo::setup_float_environment();
    return nubo::run_seed_command(argc, argv);
}
