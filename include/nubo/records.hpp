// The records shared by the front end and the generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nubo {

// The seven generated quantities x, y, z, vx, vy, vz and m. This one order
// is the order of the command-line pairs, of the draws and of the output
// columns, and indexes every per-quantity array.
inline constexpr std::size_t QUANTITY_COUNT = 7;

// An interval of allowed values, held in single precision as the command
// line stored it. No order between lo and hi is enforced: a reversed range
// draws from lo downwards.
struct QuantityRange {
    float lo;
    float hi;
};

// Everything one generation run needs besides the clock.
struct RunRequest {
    // Objects to write; zero or below writes nothing.
    std::int64_t count;
    // x, y, z, vx, vy, vz, m.
    std::array<QuantityRange, QUANTITY_COUNT> ranges;
};

}  // namespace nubo
