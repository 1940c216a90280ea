/*
 * Sets up the float environment before any argument is converted, then runs the command line.
 */
#include "arith/float_error.hpp"
#include "front/command_line.hpp"

int main(int argc, char** argv) {
    nubo::setup_float_environment();
    return static_cast<int>(nubo::run_command_line(argc, argv));
}
