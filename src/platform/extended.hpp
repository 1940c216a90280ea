// The draw's extended precision: a 64-bit significand, the x87 exponent
// range and round to nearest, ties to even, for every operation. Where the
// processor's long double is that format it is used as it is; everywhere else
// the same operations are done in integer arithmetic and give the same bits.
// The choice is made here, at compile time, from what long double is;
// nothing else in the tree asks.
#pragma once

#include "platform/hardware_extended.hpp"

#if NUBO_HARDWARE_EXTENDED
namespace nubo {
using Extended = HardwareExtended;
}  // namespace nubo
#else
#include "platform/software_extended.hpp"
namespace nubo {
using Extended = SoftwareExtended;
}  // namespace nubo
#endif

namespace nubo {

// Which of the two Extended is: the run's cost model counts a software draw
// as dearer.
inline constexpr bool EXTENDED_IS_HARDWARE = NUBO_HARDWARE_EXTENDED;

}  // namespace nubo
