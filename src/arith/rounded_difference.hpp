// The difference of two doubles, rounded once, on every floating-point unit.
#pragma once

namespace nubo {

// Returns a - b rounded once to the nearest double, ties to even: the bits
// that IEEE double subtraction gives (+0 for x - x, the sign of both for
// zeros alike, infinity past the largest double). Requires a and b finite.
// Computed on the bit patterns in 64-bit integers wherever the difference
// may not be a double, since i686's x87 unit rounds a double difference
// first to its 64-bit significand, and from there to 53 bits only when it
// stores it: a result just beside a midpoint of two doubles then lands on
// the midpoint and goes to the even side, which may be the other one.
double rounded_difference(double a, double b);

}  // namespace nubo
