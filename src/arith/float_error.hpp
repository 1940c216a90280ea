// The floating-point environment of the whole run and its one fatal path.
#pragma once

namespace nubo {

// The kinds of arithmetic exception that end a run. No others can arise:
// the divisors of the draw are constants, denormal operands, underflow and
// inexact results do not trap, and nothing here can fault the x87 stack.
enum class FloatErrorKind {
    domain,    // invalid operation: a non-finite bound reached the draw
    overflow,  // a bound beyond the largest float
};

// Puts the floating-point unit into its default state, round to nearest
// with every exception masked (on x86 also 64-bit x87 significands), and
// clears its flags. Runs once, before the arguments are examined.
void setup_float_environment();

// Writes "Floating point error: NAME." and the termination line to standard
// error and ends the process at once with status 3, running no exit
// handlers. Output still buffered by the caller is the caller's to flush
// first.
[[noreturn]] void fatal_float_error(FloatErrorKind kind);

}  // namespace nubo
