// The operations beyond + - * / that the draw needs of an extended type,
// each type providing them as a specialisation next to its definition, so
// that code written once over E finds them whatever was included first.
#pragma once

// The draw is a dozen operations of an extended type in a row; inlined
// whole, the compiler sees the constant operands (100, 2^15, 1) and folds
// their normalisations and turns their divisions into multiplications, the
// operands stay in registers and a bound converted twice is converted once.
// Only the rare paths (subnormal, infinite, NaN, a wide gap) stay apart.
#if defined(__GNUC__)
#define NUBO_EXTENDED_INLINE [[gnu::always_inline]] inline
#else
#define NUBO_EXTENDED_INLINE inline
#endif

namespace nubo {

// Specialisations provide, for E:
//   static E truncate(const E& x);     x with its fraction dropped, in any rounding mode
//   static bool is_finite(const E& x);
//   static double to_double(const E& x);  rounded once, to nearest, ties to even
template <typename E>
struct ExtendedOps;

}  // namespace nubo
