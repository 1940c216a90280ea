// The floating-point unit's control settings that the draw depends on.
#pragma once

#include <cstdint>

namespace nubo {

// Sets rounding to nearest, ties to even. On x87 it writes the whole control
// word: that rounding, every exception masked and 64-bit significands,
// whatever the process started with (FreeBSD and the Windows x64 ABI start
// at 53 bits, which would draw in double precision). Leaves the exception
// flags alone.
void set_float_control();

// The control settings that round_double_once replaced.
struct SavedFloatControl {
    std::uint16_t x87_control;  // 0 where there is no x87 unit
};

// Makes each normal double result round once, to double's 53-bit
// significand, until restore_float_control, and returns the settings it
// replaced. On x87 the draw's 64-bit precision rounds a product of two
// doubles to 64 bits first and again to 53 when it is stored, which can give
// the other neighbour; this sets 53-bit significands. The x87 exponent range
// stays, so a result in double's subnormal range would still round twice:
// what runs in between must make none. On x86-64 double lives in SSE and is
// unaffected, but the word is switched all the same, so that one path is
// tested on both. Elsewhere double has no other precision and nothing
// changes.
SavedFloatControl round_double_once();

// Puts back the settings that round_double_once replaced.
void restore_float_control(SavedFloatControl saved);

}  // namespace nubo
