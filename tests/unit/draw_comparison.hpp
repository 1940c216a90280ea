// The draw in two extended types side by side: output by output over a
// range, and the classes of range that each such comparison walks. For the
// integer type against the x87 unit and against Boost alike; needs neither.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "arith/draw_arithmetic.hpp"
#include "generator/random_source.hpp"
#include "nubo/records.hpp"

namespace nubo::testing {

inline bool same_drawn(DrawnValue a, DrawnValue b) {
    if (a.invalid || b.invalid) return a.invalid == b.invalid;
    return std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
}

// Compares the draw of every step-th output of range in types A and B,
// named a_name and b_name in the report; returns the number of outputs
// that differ and reports the first.
template <typename A, typename B>
int differing_outputs(QuantityRange range, const char* a_name, const char* b_name, int step = 1) {
    int differ = 0;
    for (int r = 0; r < static_cast<int>(RANDOM_OUTPUTS); r += step) {
        const DrawnValue a = draw_value_in<A>(r, range);
        const DrawnValue b = draw_value_in<B>(r, range);
        if (!same_drawn(a, b) && differ++ == 0)
            ADD_FAILURE() << "lo " << std::hexfloat << range.lo << " hi " << range.hi << " output " << r << ": "
                          << a_name << " " << a.value << (a.invalid ? " (invalid)" : "") << ", " << b_name << " "
                          << b.value << (b.invalid ? " (invalid)" : "");
    }
    return differ;
}

// One range of each kind the draw's arithmetic treats apart: exact and
// inexact grids, reversed and equal bounds, signed zeros, subnormals, the
// ends of the float range, the 15-bit grid's edge, and non-finite bounds.
struct RangeClass {
    const char* what;
    QuantityRange range;
};

inline constexpr float INFINITE_BOUND = std::numeric_limits<float>::infinity();
inline constexpr float NAN_BOUND = std::numeric_limits<float>::quiet_NaN();

inline constexpr RangeClass RANGE_CLASSES[] = {
    {"narrow", {0, 1}},
    {"exact grid", {0, 100}},
    {"exact grid, negative", {-10, 10}},
    {"exact grid, mass", {1, 200}},
    {"fractional", {0.1f, 6.875f}},
    {"fractional, inexact width", {0, 0.03f}},
    {"reversed", {1, 0}},
    {"reversed, wide", {200, -1e6f}},
    {"plus and minus zero", {0.0f, -0.0f}},
    {"minus zero both", {-0.0f, -0.0f}},
    {"equal", {12345.67f, 12345.67f}},
    {"subnormal", {FLT_TRUE_MIN, 1e-40f}},
    {"subnormal, across zero", {-1e-40f, FLT_MIN}},
    {"FLT_MAX wide", {-FLT_MAX, FLT_MAX}},
    {"to FLT_MAX", {0, FLT_MAX}},
    {"width 327.66", {0, 327.66f}},
    {"width 327.67", {0, 327.67f}},
    {"width 327.68", {0, 327.68f}},
    {"width 327.67 off zero", {-163.835f, 163.835f}},
    {"wide", {0, 1000}},
    {"huge", {0, 1e17f}},
    {"huger", {0, 1e30f}},
    {"fixed near 1e18", {1e17f, 1e18f}},
    {"infinite", {0, INFINITE_BOUND}},
    {"infinite both", {-INFINITE_BOUND, INFINITE_BOUND}},
    {"not a number", {NAN_BOUND, 1}},
};

}  // namespace nubo::testing
