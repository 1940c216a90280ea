// What nubo does with fifteen arguments, before a long run: the count and
// bounds it reads, each column's values, and every argument it does not
// read in full.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/format_number.hpp"
#include "nubo/records.hpp"
#include "stream/output_stream.hpp"

namespace nubo {

// The values one column of the table can take, found by drawing from every
// one of the RANDOM_OUTPUTS outputs with the generator's own arithmetic.
struct ColumnValues {
    // The texts that the column's number can take, all different: the draw
    // and its decimal text never go back as the output grows, so each
    // change from one output to the next is a new text.
    std::uint32_t count;
    double first;  // the value of output 0: the lower bound's grid point
    double last;   // the value of the largest output
    // The least and the greatest distance between neighbouring values,
    // each rounded once to double; 0 with one value.
    double least_step;
    double greatest_step;
};

// Returns the values of column q with range, both bounds finite.
ColumnValues column_values(std::size_t q, QuantityRange range);

// Room for the exact decimal text of any float: a sign, the 39 integer
// digits of the largest, a point and the 149 fraction digits of the
// smallest subnormal.
inline constexpr std::size_t MAX_EXACT_FLOAT_CHARS = 1 + 39 + 1 + 149;

// Writes value's exact decimal expansion, every float having a finite one,
// with no trailing zeros after the point and no point after a whole number
// ("0.100000001490116119384765625", "1000000", "-0"), or "infinity",
// "-infinity" or "NaN", and returns the length, at most
// MAX_EXACT_FLOAT_CHARS.
std::size_t format_exact_float(float value, char* out);

// What reading the fifteen arguments gives, and whether nubo would write
// its whole table with them.
struct ArgumentReport {
    RunRequest request;
    // Entry i is whether argument i + 1 (NOBJ, x0, ..., m1) is read in full.
    bool read_in_full[1 + 2 * QUANTITY_COUNT];
    bool overflows[1 + 2 * QUANTITY_COUNT];  // a bound beyond single precision
    // Every argument read in full, a count above 0, no bound that ends the
    // run: a run with these arguments writes its table.
    bool table_written;
};

// Writes what nubo does with arguments[0 .. 15) (NOBJ, x0, ..., m1) to out
// and returns the report it is made from.
ArgumentReport put_argument_report(OutputStream& out, const char* const* arguments);

}  // namespace nubo
