#include "generator/columns.hpp"

#include <algorithm>

namespace nubo {
namespace {

static_assert([] {
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q)
        if (column_tail_size(q) > MAX_COLUMN_CHARS - MAX_FIXED_CHARS) return false;
    return true;
}());

}  // namespace

std::size_t write_column_piece(std::size_t q, double value, char* out) {
    const ColumnFormat& format = COLUMN_FORMATS[q];
    char* p = out;
    p += format.notation == Notation::fixed ? format_fixed(value, p) : format_exponent(value, p);
    p = std::copy(format.after.begin(), format.after.end(), p);
    const std::string_view next = next_head(q);
    p = std::copy(next.begin(), next.end(), p);
    return static_cast<std::size_t>(p - out);
}

}  // namespace nubo
