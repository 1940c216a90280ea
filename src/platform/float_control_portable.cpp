// Elsewhere rounding is the one setting that matters: double and float have
// their fixed widths, and the software extended arithmetic rounds on its own.
#include "platform/float_control.hpp"

#include <cfenv>

namespace nubo {

void set_float_control() { std::fesetround(FE_TONEAREST); }

// Without an x87 unit each double operation already rounds once, to 53
// bits. (A build that forces the portable fallbacks on 32-bit x86 keeps the
// x87 unit's 64-bit precision here, and std::from_chars's quick path rounds
// twice there.)
SavedFloatControl round_double_once() { return {0}; }

void restore_float_control(SavedFloatControl) {}

}  // namespace nubo
