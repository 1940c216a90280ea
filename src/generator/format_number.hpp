// Decimal text of the table's values, in the two notations of its columns.
// Both write into the caller's buffer, return the length and know no locale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nubo {

// At most this many significant digits are generated; further digit
// positions of a fixed-notation number are written as 0.
inline constexpr int MAX_SIGNIFICANT_DIGITS = 18;

// Sign, the 309 integer digits of the largest double, point, two decimals.
inline constexpr std::size_t MAX_FIXED_CHARS = 1 + 309 + 1 + 2;
// Sign, digit, point, six digits, "e", exponent sign, three exponent digits.
inline constexpr std::size_t MAX_EXPONENT_CHARS = 1 + 1 + 1 + 6 + 1 + 1 + 3;

// A sign and the 20 digits of the largest 64-bit magnitude.
inline constexpr std::size_t MAX_INTEGER_CHARS = 1 + 20;

// Writes the count decimal digits of n, leading zeros included, at out;
// requires 0 <= count <= 20 and n < 10^count. Every decimal integer either
// program writes comes from here: the table's digits, dates, seeds, counts.
void format_digits(std::uint64_t n, int count, char* out);

// Writes value in decimal, "-" before a negative one, and returns the
// length, at most MAX_INTEGER_CHARS.
std::size_t format_integer(std::int64_t value, char* out);

// Writes value with two decimals, as "%.2f" lays it out ("-0.00" keeps its
// sign), and returns the length, at most MAX_FIXED_CHARS. The digits are
// value's exact hundredths rounded half to even below 1e16; from 1e16 on,
// its 18 leading digits, correctly rounded, and zeros after them.
std::size_t format_fixed(double value, char* out);

// Writes value as "%e" lays it out, d.dddddde+XX with three exponent digits
// from 100 on, and returns the length, at most MAX_EXPONENT_CHARS. The seven
// digits are value's, correctly rounded half to even.
std::size_t format_exponent(double value, char* out);

}  // namespace nubo
