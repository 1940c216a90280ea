// The operations beyond + - * / that the draw needs of an extended type,
// each type providing them as a specialisation next to its definition, so
// that code written once over E finds them whatever was included first.
#pragma once

namespace nubo {

// Specialisations provide, for E:
//   static E truncate(const E& x);     x with its fraction dropped, in any rounding mode
//   static bool is_finite(const E& x);
//   static double to_double(const E& x);  rounded once, to nearest, ties to even
template <typename E>
struct ExtendedOps;

}  // namespace nubo
