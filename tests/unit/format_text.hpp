// Small helpers that turn values into the text the tests compare.
#pragma once

#include <string>

#include "generator/format_number.hpp"

namespace nubo::testing {

inline std::string fixed_text(double value) {
    char buffer[MAX_FIXED_CHARS];
    return {buffer, format_fixed(value, buffer)};
}

inline std::string exponent_text(double value) {
    char buffer[MAX_EXPONENT_CHARS];
    return {buffer, format_exponent(value, buffer)};
}

// Names a range and a random output in a failure message.
inline std::string describe(float lo, float hi, int r) {
    return "range " + std::to_string(lo) + " .. " + std::to_string(hi) + ", output " + std::to_string(r);
}

}  // namespace nubo::testing
