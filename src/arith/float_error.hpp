// The floating-point environment of the whole run and its one fatal path.
#pragma once

namespace nubo {

// The kinds of arithmetic exception, numbered in the order of the x87
// exception flags. Only domain and overflow can arise in this program: the
// divisors of the draw are constants, and the other kinds do not trap.
enum class FloatErrorKind : int {
    domain = 1,
    denormal = 2,
    divide_by_zero = 3,
    overflow = 4,
    underflow = 5,
    partial_loss_of_precision = 6,
    stack_fault = 7,
};

// Returns the name the report prints for kind, such as "Domain".
const char* float_error_name(FloatErrorKind kind);

// Puts the x87 and SSE units into round-to-nearest with 64-bit x87
// significands and clears their flags. Runs once, before the arguments are
// examined.
void setup_float_environment();

// Writes "Floating point error: NAME." and the termination line to standard
// error and ends the process at once with status 3, running no exit
// handlers. Output still buffered by the caller is the caller's to flush
// first.
[[noreturn]] void fatal_float_error(FloatErrorKind kind);

}  // namespace nubo
