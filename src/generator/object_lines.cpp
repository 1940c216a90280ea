#include "generator/object_lines.hpp"

#include <algorithm>
#include <cassert>

#include "generator/draw.hpp"

namespace nubo {
namespace {

// Draws the first `columns` values of an object from their ranges' grids
// and writes them at out; returns the end of the text.
char* write_grid_columns(const DrawGrid* grids, RandomSource& source, std::size_t columns, char* out) {
    for (std::size_t q = 0; q < columns; ++q) out += write_column(q, draw_in_grid(source, grids[q]), out);
    return out;
}

// Makes the grids of request's first `columns` ranges.
void make_grids(const RunRequest& request, std::size_t columns, DrawGrid* grids) {
    for (std::size_t q = 0; q < columns; ++q) grids[q] = draw_grid(request.ranges[q]);
}

}  // namespace

char* write_drawn_columns(const RunRequest& request, RandomSource& source, std::size_t columns, char* out) {
    assert(columns <= QUANTITY_COUNT);
    DrawGrid grids[QUANTITY_COUNT];
    make_grids(request, columns, grids);
    return write_grid_columns(grids, source, columns, out);
}

char* write_drawn_lines(const RunRequest& request, RandomSource& source, std::int64_t count, char* out) {
    DrawGrid grids[QUANTITY_COUNT];
    make_grids(request, QUANTITY_COUNT, grids);
    for (std::int64_t i = 0; i < count; ++i) {
        out = write_grid_columns(grids, source, QUANTITY_COUNT, out);
        out = std::copy(LINE_END.begin(), LINE_END.end(), out);
    }
    return out;
}

}  // namespace nubo
