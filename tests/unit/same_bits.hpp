// A check that two doubles are the same bit for bit, which == is not for
// zeros of both signs.
#pragma once

#include <bit>
#include <cstdint>
#include <ios>
#include <sstream>

#include <gtest/gtest.h>

namespace nubo {

// The same double, bit for bit, each shown in hexadecimal otherwise.
inline ::testing::AssertionResult same_bits(double a, double b) {
    if (std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b)) return ::testing::AssertionSuccess();
    std::ostringstream shown;
    shown << std::hexfloat << a << " is not " << b;
    return ::testing::AssertionFailure() << shown.str();
}

}  // namespace nubo
