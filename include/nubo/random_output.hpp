// The width of the random source's outputs, shared by the source that makes
// them and the draw's arithmetic that scales them.
#pragma once

#include <cstdint>

namespace nubo {

// Outputs are 15 bits wide: 0 to 32767.
inline constexpr int RANDOM_OUTPUT_BITS = 15;
inline constexpr std::uint32_t RANDOM_OUTPUTS = 1U << RANDOM_OUTPUT_BITS;

// One past the largest output, so that output / RANDOM_DIVISOR lies in [0, 1).
inline constexpr std::uint32_t RANDOM_DIVISOR = RANDOM_OUTPUTS;

}  // namespace nubo
