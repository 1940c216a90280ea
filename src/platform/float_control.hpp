// The floating-point unit's control settings that the draw depends on.
#pragma once

namespace nubo {

// Sets rounding to nearest, ties to even. On x87 it writes the whole control
// word: that rounding, every exception masked and 64-bit significands,
// whatever the process started with (FreeBSD and the Windows x64 ABI start
// at 53 bits, which would draw in double precision). Leaves the exception
// flags alone.
void set_float_control();

}  // namespace nubo
