/*
 * Explains how a command line would be read: it parses the count and the two bounds of each
 * quantity, then writes what was understood as lines of text. Each argument not read in full gets
 * its own line, followed by a line for the count and one for each column. A column line rests on a
 * walk through every random output, which finds how many different texts the column can write and
 * how far apart they lie. The ArgumentReport filled on the way supplies the values that the lines
 * print, and is returned with the verdict whether a table would be written.
 */
#include "seed/read_command.hpp"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "front/read_number.hpp"
#include "generator/columns.hpp"
#include "generator/draw.hpp"
#include "nubo/random_output.hpp"
#include "platform/newline.hpp"
#include "seed/reproduce_command.hpp"

namespace nubo {
namespace {

// Index 0 is the count; quantity q has its lower bound at 1 + 2q and its upper one at 2 + 2q. So
// an odd i is a lower bound and (i - 1) / 2 gives its quantity: i = 7 is vx0, of quantity 3.
constexpr std::string_view PARAMETER_NAMES[1 + 2 * QUANTITY_COUNT] = {
    "NOBJ", "x0", "x1", "y0", "y1", "z0", "z1", "vx0", "vx1", "vy0", "vy1", "vz0", "vz1", "m0", "m1",
};
constexpr std::string_view QUANTITY_NAMES[QUANTITY_COUNT] = {"x", "y", "z", "vx", "vy", "vz", "m"};

// The fraction digits of the smallest subnormal float, 2^-149: enough for
// the exact expansion of every float.
constexpr int FLOAT_FRACTION_DIGITS = 149;

// Writes value as column q writes its number; returns the length.
std::size_t number_text(std::size_t q, double value, char* out) {
    // Callers give MAX_FIXED_CHARS of room for either notation, so the exponent form must fit in
    // that too.
    return COLUMN_FORMATS[q].notation == Notation::fixed ? format_fixed(value, out) : format_exponent(value, out);
}

void put_exact(OutputStream& out, float value) {
    char text[MAX_EXACT_FLOAT_CHARS];
    put_output(out, std::string_view(text, format_exact_float(value, text)));
}

void put_column_number(OutputStream& out, std::size_t q, double value) {
    char text[MAX_FIXED_CHARS];
    put_output(out, std::string_view(text, number_text(q, value, text)));
}

void put_step(OutputStream& out, double step) {
    char text[MAX_FIXED_CHARS];
    put_output(out, std::string_view(text, format_fixed(step, text)));
}

// Whether a and b write the same text in column q.
bool same_text(std::size_t q, double a, double b) {
    char a_text[MAX_FIXED_CHARS];
    char b_text[MAX_FIXED_CHARS];
    // Equal lengths are required before the bytes are compared, so memcmp reads only characters
    // that both calls wrote.
    const std::size_t a_length = number_text(q, a, a_text);
    return number_text(q, b, b_text) == a_length && std::memcmp(a_text, b_text, a_length) == 0;
}

// "1 line", "2 lines".
void put_count(OutputStream& out, std::int64_t number, std::string_view one, std::string_view many) {
    put_integer(out, number);
    put_output(out, " ");
    put_output(out, number == 1 ? one : many);
}

// The line for an argument not read in full: what it is read as, and
// where reading stopped.
void put_partial_reading(OutputStream& out, std::size_t i, std::string_view text, std::size_t length,
                         const ArgumentReport& report) {
    put_output(out, PARAMETER_NAMES[i]);
    put_output(out, " ");
    put_shown_text(out, text, true);
    if (report.overflows[i]) {
        put_output(out, " is read as a number beyond single precision");
    } else {
        put_output(out, " is read as ");
        if (i == 0) {
            put_integer(out, report.request.count);
        } else {
            // i = 4 gives range 1 and is even, hence the upper bound, y1.
            const QuantityRange& range = report.request.ranges[(i - 1) / 2];
            put_exact(out, i % 2 == 1 ? range.lo : range.hi);
        }
    }
    if (text.empty()) {
        put_output(out, "; it is empty");
    } else {
        // The text is not empty and was not read in full, so length falls short of its size and
        // something remains to show; substr would throw for a length beyond the end.
        put_output(out, "; reading stopped at ");
        put_shown_text(out, text.substr(length), true);
    }
    put_output(out, NEWLINE);
}

void put_count_line(OutputStream& out, std::int64_t count) {
    put_output(out, "NOBJ ");
    put_integer(out, count);
    // A negative count is treated like zero.
    if (count > 0) {
        put_output(out, ": a table of ");
        put_count(out, count, "line", "lines");
    } else {
        put_output(out, ": nubo writes no line, and no table");
    }
    put_output(out, NEWLINE);
}

// Returns whether the column's last value writes another text than its
// upper bound although the range is narrower than a hundredth: the value a
// hundredth above the lower bound lies beyond the upper one.
bool narrower_than_a_hundredth(std::size_t q, QuantityRange range, const ColumnValues& values) {
    // In double, the width of finite bounds cannot overflow, as it could in float for bounds near
    // opposite limits. Requiring it to be above 0 leaves out empty and reversed ranges.
    const double width = static_cast<double>(range.hi) - static_cast<double>(range.lo);
    return width > 0 && width < 0.01 && !same_text(q, values.last, range.hi);
}

// The line of quantity q, whose bounds were read without an overflow.
void put_column_line(OutputStream& out, std::size_t q, QuantityRange range) {
    put_output(out, QUANTITY_NAMES[q]);
    // A one-letter name gets a second space, so that the bounds line up with those of vx, vy and
    // vz.
    put_output(out, QUANTITY_NAMES[q].size() == 1 ? "  " : " ");
    put_exact(out, range.lo);
    put_output(out, " to ");
    put_exact(out, range.hi);
    put_output(out, ": ");
    // This must return before column_values, which requires finite bounds.
    if (!std::isfinite(range.lo) || !std::isfinite(range.hi)) {
        put_output(out, "a bound is infinite or not a number: the first draw of ");
        put_output(out, QUANTITY_NAMES[q]);
        put_output(out, " ends the run with \"Floating point error: Domain.\"");
        put_output(out, NEWLINE);
        return;
    }
    const ColumnValues values = column_values(q, range);
    put_count(out, values.count, "value", "values");
    if (values.count > 1) {
        put_output(out, " ");
        put_step(out, values.least_step);
        // The steps are compared as column 0 writes numbers, while put_step prints fixed notation:
        // column 0 has to be a fixed one for the comparison to match the printed figures.
        if (!same_text(0, values.least_step, values.greatest_step)) {
            put_output(out, " to ");
            put_step(out, values.greatest_step);
        }
        put_output(out, " apart, from ");
        put_column_number(out, q, values.first);
        put_output(out, values.last < values.first ? " down to " : " to ");
        put_column_number(out, q, values.last);
    } else {
        put_output(out, ", ");
        put_column_number(out, q, values.first);
    }
    // At most one of these three range notes applies. The step note after them is independent: a
    // step of 0.01 gives 1 and stays quiet, one of 0.02 gives 2 and passes the 1.5.
    if (range.lo == range.hi) put_output(out, "; the range is empty: every value is the lower bound's");
    if (range.hi < range.lo) put_output(out, "; the range is reversed: values go down from the first bound");
    if (narrower_than_a_hundredth(q, range, values)) put_output(out, "; the range is narrower than a hundredth");
    // Neighbouring grid points are a hundredth apart, give or take the
    // rounding of each to double.
    if (values.greatest_step * 100 > 1.5) put_output(out, "; the step is more than a hundredth");
    put_output(out, NEWLINE);
}

void put_overflow_line(OutputStream& out, std::size_t q, std::size_t i) {
    put_output(out, QUANTITY_NAMES[q]);
    put_output(out, QUANTITY_NAMES[q].size() == 1 ? "  " : " ");
    put_output(out, PARAMETER_NAMES[i]);
    put_output(out, " is beyond single precision: reading it ends the run with "
                    "\"Floating point error: Overflow.\", before anything is written");
    put_output(out, NEWLINE);
}

}  // namespace

// Each text is compared only with the one before it, so count is the number of different texts
// only as long as the values run one way as r grows.
ColumnValues column_values(std::size_t q, QuantityRange range) {
    assert(std::isfinite(range.lo) && std::isfinite(range.hi));
    const DrawGrid grid = draw_grid(range);
    // A column with a single text keeps both steps at 0.
    ColumnValues values{1, draw_from_grid(0, grid), 0.0, 0.0, 0.0};
    double last = values.first;  // the first value of the current text
    double previous = last;
    for (std::uint32_t r = 1; r < RANDOM_OUTPUTS; ++r) {
        const double value = draw_from_grid(static_cast<int>(r), grid);
        if (value == previous) continue;  // the same double writes the same text
        previous = value;
        if (same_text(q, value, last)) continue;
        // Steps run between the first values of successive texts. With two decimals, 1.000, 1.004
        // and 1.010 write 1.00, 1.00 and 1.01, a step of 0.010 and not 0.006. Reversed ranges
        // descend, hence fabs.
        const double step = std::fabs(value - last);
        // While count is still 1 no step has been stored, and the initial 0 could never be
        // undercut; the test therefore has to come before the increment.
        values.least_step = values.count == 1 || step < values.least_step ? step : values.least_step;
        values.greatest_step = step > values.greatest_step ? step : values.greatest_step;
        ++values.count;
        last = value;
    }
    // The last double drawn, which may differ from the first value of its text.
    values.last = previous;
    return values;
}

std::size_t format_exact_float(float value, char* out) {
    if (std::isnan(value)) {
        std::memcpy(out, "NaN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        const std::string_view text = value < 0 ? "-infinity" : "infinity";
        std::memcpy(out, text.data(), text.size());
        return text.size();
    }
    // A float is exactly a double, whose fixed form with as many fraction
    // digits as the smallest float needs is its whole expansion.
    const std::to_chars_result result = std::to_chars(out, out + MAX_EXACT_FLOAT_CHARS, static_cast<double>(value),
                                                      std::chars_format::fixed, FLOAT_FRACTION_DIGITS);
    // The longest expansion takes 190 characters: a sign, 39 integer digits, the point and 149
    // fraction digits.
    assert(result.ec == std::errc{});
    char* end = result.ptr;
    while (end[-1] == '0') --end;
    // The point stops the trimming, so 100 keeps its own zeros: "100.000..." becomes "100." and
    // then "100".
    if (end[-1] == '.') --end;
    return static_cast<std::size_t>(end - out);
}

// Requires 1 + 2 * QUANTITY_COUNT strings in arguments, none of them null, in the order of
// PARAMETER_NAMES.
ArgumentReport put_argument_report(OutputStream& out, const char* const* arguments) {
    ArgumentReport report{};
    std::size_t lengths[1 + 2 * QUANTITY_COUNT];
    const CountReading count = read_count_text(arguments[0]);
    report.request.count = count.value;
    lengths[0] = count.length;
    for (std::size_t i = 1; i < 1 + 2 * QUANTITY_COUNT; ++i) {
        const BoundReading bound = read_bound_text(arguments[i]);
        QuantityRange& range = report.request.ranges[(i - 1) / 2];
        (i % 2 == 1 ? range.lo : range.hi) = bound.value;
        report.overflows[i] = bound.overflows;
        lengths[i] = bound.length;
    }
    // From here the flag can only be cleared: by an argument not read in full, an overflow or a
    // non-finite bound.
    report.table_written = report.request.count > 0;
    for (std::size_t i = 0; i < 1 + 2 * QUANTITY_COUNT; ++i) {
        const std::string_view text = arguments[i];
        // An empty argument has length 0 equal to its size, so the first test is what marks it as
        // unread.
        report.read_in_full[i] = lengths[i] > 0 && lengths[i] == text.size();
        report.table_written = report.table_written && report.read_in_full[i] && !report.overflows[i];
        if (!report.read_in_full[i]) put_partial_reading(out, i, text, lengths[i], report);
    }
    put_count_line(out, report.request.count);
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        const std::size_t lo = 1 + 2 * q;
        const QuantityRange& range = report.request.ranges[q];
        report.table_written = report.table_written && std::isfinite(range.lo) && std::isfinite(range.hi);
        if (report.overflows[lo] || report.overflows[lo + 1]) {
            // When both bounds overflow, only the lower one, which comes first among the
            // arguments, is named.
            put_overflow_line(out, q, report.overflows[lo] ? lo : lo + 1);
        } else {
            put_column_line(out, q, range);
        }
    }
    return report;
}

}  // namespace nubo
