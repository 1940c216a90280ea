// The x87 80-bit format in software: Boost.Multiprecision's binary float
// with a 64-bit significand and the x87 exponent range, every operation
// correctly rounded to nearest, ties to even. Expression templates are off,
// so each operator rounds once, exactly where the x87 unit would.
#pragma once

#if !__has_include(<boost/multiprecision/cpp_bin_float.hpp>)
#error "this processor has no x87 long double: the draw needs Boost.Multiprecision (Debian package libboost-dev)"
#endif

#include <boost/multiprecision/cpp_bin_float.hpp>

#include "platform/extended_ops.hpp"

namespace nubo {

using SoftwareExtended = boost::multiprecision::cpp_bin_float_double_extended;

// The x87 format: 64 significand bits and exponents from -16382 to 16383 for
// a significand in [1, 2) (Boost counts them so; C's LDBL_MAX_EXP and
// LDBL_MIN_EXP, for a significand in [0.5, 1), are one higher).
static_assert(std::numeric_limits<SoftwareExtended>::digits == 64);
static_assert(std::numeric_limits<SoftwareExtended>::max_exponent == 16383);
static_assert(std::numeric_limits<SoftwareExtended>::min_exponent == -16382);

template <>
struct ExtendedOps<SoftwareExtended> {
    static SoftwareExtended truncate(const SoftwareExtended& x) { return boost::multiprecision::trunc(x); }
    static bool is_finite(const SoftwareExtended& x) { return boost::multiprecision::isfinite(x); }
    static double to_double(const SoftwareExtended& x) { return x.convert_to<double>(); }
};

}  // namespace nubo
