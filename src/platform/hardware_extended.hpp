// The x87 80-bit format where the processor has it as its long double.
#pragma once

#include <cfloat>
#include <cmath>

#include "platform/extended_ops.hpp"
#include "platform/processor.hpp"

// Only x86's long double is the x87 format: other processors with a 64-bit
// significand (m68k) differ in its exponent range or its denormals, and most
// have a 53- or 113-bit long double. NUBO_PORTABLE_FALLBACKS, or
// NUBO_SOFTWARE_EXTENDED alone, takes the software path even here, so that
// it is built, tested and timed on x86 too.
#if NUBO_PROCESSOR_X86 && LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381
#define NUBO_HAS_X87_LONG_DOUBLE 1
#else
#define NUBO_HAS_X87_LONG_DOUBLE 0
#endif
#if NUBO_HAS_X87_LONG_DOUBLE && !defined(NUBO_PORTABLE_FALLBACKS) && !defined(NUBO_SOFTWARE_EXTENDED)
#define NUBO_HARDWARE_EXTENDED 1
#else
#define NUBO_HARDWARE_EXTENDED 0
#endif

#if NUBO_HAS_X87_LONG_DOUBLE
namespace nubo {

// The x87 unit rounds to the 64-bit significand that glibc's default
// control word selects; the floating-point set-up keeps it there.
using HardwareExtended = long double;

template <>
struct ExtendedOps<HardwareExtended> {
    static HardwareExtended truncate(HardwareExtended x) { return std::trunc(x); }
    static bool is_finite(HardwareExtended x) { return std::isfinite(x); }
    static double to_double(HardwareExtended x) { return static_cast<double>(x); }
};

}  // namespace nubo
#endif
