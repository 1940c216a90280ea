// Elsewhere rounding is the one setting that matters: double and float have
// their fixed widths, and the software extended arithmetic rounds on its own.
#include "platform/float_control.hpp"

#include <cfenv>

namespace nubo {

void set_float_control() { std::fesetround(FE_TONEAREST); }

}  // namespace nubo
