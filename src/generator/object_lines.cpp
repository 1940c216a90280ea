#include "generator/object_lines.hpp"

#include <algorithm>
#include <cassert>

#include "generator/draw.hpp"

namespace nubo {

char* write_drawn_columns(const RunRequest& request, RandomSource& source, std::size_t columns, char* out) {
    assert(columns <= QUANTITY_COUNT);
    for (std::size_t q = 0; q < columns; ++q) out += write_column(q, draw_in_range(source, request.ranges[q]), out);
    return out;
}

char* write_drawn_lines(const RunRequest& request, RandomSource& source, std::int64_t count, char* out) {
    DrawGrid grids[QUANTITY_COUNT];
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) grids[q] = draw_grid(request.ranges[q]);
    for (std::int64_t i = 0; i < count; ++i) {
        for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) out += write_column(q, draw_in_grid(source, grids[q]), out);
        out = std::copy(LINE_END.begin(), LINE_END.end(), out);
    }
    return out;
}

}  // namespace nubo
