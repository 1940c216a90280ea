#include "generator/cluster.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string_view>

#include "arith/float_error.hpp"
#include "generator/draw.hpp"
#include "generator/format_number.hpp"

namespace nubo {
namespace {

enum class Notation : std::uint8_t { fixed, exponent };

// One column's format: the text before the number, its notation, the text
// after it. Neighbouring columns are thus separated by " \t ", and every line
// ends in " \t4" before its newline.
struct ColumnFormat {
    std::string_view before;
    Notation notation;
    std::string_view after;
};

// Indexed by Quantity.
constexpr ColumnFormat COLUMN_FORMATS[QUANTITY_COUNT] = {
    {"", Notation::fixed, " \t"},      // x
    {" ", Notation::fixed, " \t"},     // y
    {" ", Notation::fixed, " \t"},     // z
    {" ", Notation::fixed, " \t"},     // vx
    {" ", Notation::fixed, " \t"},     // vy
    {" ", Notation::fixed, " \t"},     // vz
    {" ", Notation::exponent, " \t4"}, // m
};

constexpr std::string_view LINE_END = "\n";

// Room for any one column: its surrounding text and the longer notation.
constexpr std::size_t MAX_COLUMN_CHARS = 2 + MAX_FIXED_CHARS + 3;

bool is_finite_range(QuantityRange range) { return std::isfinite(range.lo) && std::isfinite(range.hi); }

// Returns the first column whose range has a non-finite bound, or
// QUANTITY_COUNT when all are finite.
std::size_t first_non_finite_column(const RunRequest& request) {
    std::size_t q = 0;
    while (q < QUANTITY_COUNT && is_finite_range(request.ranges[q])) ++q;
    return q;
}

// Draws column q's value and writes it with the column's format.
void write_column(std::size_t q, QuantityRange range, RandomSource& source, OutputStream& out) {
    const ColumnFormat& format = COLUMN_FORMATS[q];
    const double value = draw_in_range(source, range);
    char* start = reserve_output(out, MAX_COLUMN_CHARS);
    char* p = start;
    p = std::copy(format.before.begin(), format.before.end(), p);
    p += format.notation == Notation::fixed ? format_fixed(value, p) : format_exponent(value, p);
    p = std::copy(format.after.begin(), format.after.end(), p);
    commit_output(out, static_cast<std::size_t>(p - start));
}

// Writes the columns before the non-finite one, makes sure they reach the
// output, and lets the draw from the bad range end the run.
[[noreturn]] void write_until_domain_error(const RunRequest& request, std::size_t bad_column,
                                           RandomSource& source, OutputStream& out) {
    for (std::size_t q = 0; q < bad_column; ++q) write_column(q, request.ranges[q], source, out);
    if (!flush_output(out)) report_write_error(out.error);
    draw_in_range(source, request.ranges[bad_column]);
    fatal_float_error(FloatErrorKind::domain);  // not reached: the draw ends the run
}

}  // namespace

int write_cluster(const RunRequest& request, std::uint16_t seed, OutputStream& out) {
    RandomSource source = seed_random(seed);
    const std::size_t bad_column = first_non_finite_column(request);
    if (request.count > 0 && bad_column < QUANTITY_COUNT) write_until_domain_error(request, bad_column, source, out);
    for (std::int64_t i = 0; i < request.count && out.error == 0; ++i) {
        for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) write_column(q, request.ranges[q], source, out);
        put_output(out, LINE_END);
    }
    flush_output(out);
    return out.error;
}

int generate_cluster(const RunRequest& request) {
    OutputStream out;  // standard output; the buffer needs no clearing
    return write_cluster(request, seed_from_clock(std::time(nullptr)), out);
}

}  // namespace nubo
