// The two conversions of argument text into numbers. Neither rejects
// anything: text that is not a number reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nubo {

// Returns the leading optionally signed decimal integer of text, after white
// space; no digits give 0, and digits beyond the range of int64_t saturate
// at its largest (or, after "-", smallest) value. "12abc" gives 12.
std::int64_t read_count(std::string_view text);

// Returns the leading decimal real of text, after white space, rounded to
// single precision: digits with at most one point, then an optional exponent
// "e" or "E", sign and digits. "+INF", "-INF", "+NAN" and "-NAN" (upper case,
// signed) give infinities and a quiet NaN; anything without a mantissa digit
// gives 0. A number beyond double precision reads as the largest double with
// its sign, one too small as 0. A magnitude that rounds beyond the largest
// float ends the run with the Overflow report.
float read_bound(std::string_view text);

// What reading an argument takes from its text: the value and how many of
// its characters the number spans, leading white space and sign included;
// 0 when no number was found, so that the value is the 0 that no digits give.
struct CountReading {
    std::int64_t value;  // read_count(text)
    std::size_t length;
};
struct BoundReading {
    float value;  // read_bound(text), or 0 when it overflows
    std::size_t length;
    // The magnitude rounds beyond the largest float: read_bound would end
    // the run with the Overflow report.
    bool overflows;
};

// read_count and read_bound, telling where reading stopped; an overflowing
// bound is reported rather than ending the run.
CountReading read_count_text(std::string_view text);
BoundReading read_bound_text(std::string_view text);

}  // namespace nubo
