#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "format_text.hpp"
#include "generator/columns.hpp"
#include "generator/draw.hpp"
#include "lines/copy_lines.hpp"
#include "lines/line_plan.hpp"
#include "lines/text_table.hpp"
#include "workspace_fixture.hpp"

namespace nubo {
namespace {

// Returns column q's piece for output r, drawn and formatted directly.
std::string direct_piece(std::size_t q, QuantityRange range, std::uint32_t r) {
    char piece[MAX_COLUMN_CHARS];
    return {piece, write_column_piece(q, draw_from_output(static_cast<int>(r), range), piece)};
}

// Returns column q's piece for output r, as the tables give it.
std::string_view table_piece(const TextTables& tables, std::size_t q, std::uint32_t r) {
    const ColumnTable& column = tables.columns[q];
    const std::uint32_t entry = (r * column.multiplier) >> RANDOM_OUTPUT_BITS;
    const auto length = static_cast<unsigned char>(column.slots[LENGTH_OFFSET + entry]);
    return {column.slots + entry * tables.slot_size, length};
}

RunRequest request_of(QuantityRange position, QuantityRange velocity, QuantityRange mass) {
    return RunRequest{1000000, {position, position, position, velocity, velocity, velocity, mass}};
}

// Every output of every column, compared with the direct draw and format.
TEST(TextTable, EveryOutputGivesTheDirectText) {
    struct Case {
        const char* what;
        RunRequest request;
        std::size_t slot_size;
    };
    const Case cases[] = {
        {"grid tables", request_of({0, 100}, {-10, 10}, {1, 200}), SMALL_SLOT_SIZE},
        {"output tables", request_of({0.1f, 6.875f}, {-1e6f, 1e6f}, {0, 0.03f}), SMALL_SLOT_SIZE},
        {"reversed", request_of({5, -5}, {1, 0}, {200, 1}), SMALL_SLOT_SIZE},
        {"equal bounds", request_of({-0.001f, -0.001f}, {0.125f, 0.375f}, {0.000015f, 0.000015f}), SMALL_SLOT_SIZE},
        // A negative mass with its tail takes 17 bytes, a fixed value near
        // 1e21 with its tail 27.
        {"large slots", request_of({1e20f, 1e21f}, {0, 1}, {-1e-30f, -1e-38f}), LARGE_SLOT_SIZE},
        {"mixed columns", RunRequest{1000000, {{{0, 1}, {0, 2}, {0, 1}, {-1, 1}, {0, 1}, {0, 0.5f}, {0, 1}}}},
         SMALL_SLOT_SIZE},
    };
    const MappedWorkspace storage;
    // Shared out in parts, each part starts afresh at its first entry.
    for (const int threads : {1, 3})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(threads);
        TextTables tables;
        // With a CR LF line end every mass text takes at least 17 bytes
        // ("1.000000e+00 \t4\r\n"), one more than a small slot holds.
        const std::size_t slot_size = LINE_END.size() == 2 ? LARGE_SLOT_SIZE : c.slot_size;
        ASSERT_EQ(table_slot_size(c.request), slot_size);
        ASSERT_TRUE(build_text_tables(c.request, slot_size, threads, storage.workspace.tables, tables));
        EXPECT_EQ(tables.slot_size, slot_size);
        std::size_t longest_line = 0;
        for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
            SCOPED_TRACE(q);
            std::size_t longest = 0;
            for (std::uint32_t r = 0; r < RANDOM_OUTPUTS; ++r) {
                const std::string expected = direct_piece(q, c.request.ranges[q], r);
                longest = std::max(longest, expected.size());
                if (table_piece(tables, q, r) != expected) {
                    ADD_FAILURE() << "output " << r << ": table \"" << table_piece(tables, q, r) << "\", direct \""
                                  << expected << "\"";
                    break;
                }
            }
            longest_line += longest;
        }
        EXPECT_EQ(tables.max_line, longest_line);
        // The slot size decided from the ends of the ranges is the smallest
        // that every text, looked at one by one, fits.
        std::size_t longest_piece = 0;
        for (std::size_t q = 0; q < QUANTITY_COUNT; ++q)
            for (std::uint32_t r = 0; r < RANDOM_OUTPUTS; ++r)
                longest_piece = std::max(longest_piece, direct_piece(q, c.request.ranges[q], r).size());
        EXPECT_EQ(slot_size, longest_piece <= SMALL_SLOT_SIZE ? SMALL_SLOT_SIZE : LARGE_SLOT_SIZE);
    }
}

TEST(TextTable, ColumnsWithTheSameRangeAndLayoutShareOneTable) {
    const MappedWorkspace storage;
    TextTables tables;
    const std::size_t slot_size = LINE_END.size() == 2 ? LARGE_SLOT_SIZE : SMALL_SLOT_SIZE;  // see above
    ASSERT_TRUE(build_text_tables(request_of({0, 100}, {0, 100}, {0, 100}), slot_size, 1, storage.workspace.tables,
                                  tables));
    // Each distinct table counts once: two of 10001 entries.
    EXPECT_EQ(table_entries(request_of({0, 100}, {0, 100}, {0, 100})), 2 * 10001);
    for (std::size_t q = 1; q < QUANTITY_COUNT - 1; ++q) EXPECT_EQ(tables.columns[q].slots, tables.columns[0].slots);
    // The mass has another notation and the line's end after it.
    EXPECT_NE(tables.columns[QUANTITY_COUNT - 1].slots, tables.columns[0].slots);
}

TEST(TextTable, EntriesCountGridPointsOrOutputs) {
    struct Case {
        const char* what;
        RunRequest request;
        std::int64_t entries;
    };
    const Case cases[] = {
        // Positions and velocities share one table each; the widths are not
        // multiples of 0.25 or exceed 327.67, so they have an entry per
        // output: 2 * 32768, and the mass's 101 grid points.
        {"wide and grid", request_of({0, 1e6f}, {0, 2e6f}, {0, 1}), 2 * 32768 + 101},
        {"all one grid", request_of({0, 1}, {0, 1}, {0, 1}), 101 + 101},
        {"equal bounds", request_of({3, 3}, {3, 3}, {3, 3}), 1 + 1},
        {"inexact width", request_of({0, 0.03f}, {0, 1}, {0, 1}), 32768 + 101 + 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(table_entries(c.request), c.entries);
    }
}

TEST(TextTable, RefusedWhenTheTextsDoNotFit) {
    const MappedWorkspace storage;
    TextTables tables;
    // 1e30 is written with 31 integer digits: no slot holds it, which the
    // ends of the range tell before any table is built, and which building
    // large slots finds all the same.
    const RunRequest request = request_of({1e30f, 1e31f}, {0, 1}, {0, 1});
    EXPECT_EQ(table_slot_size(request), 0U);
    EXPECT_FALSE(build_text_tables(request, LARGE_SLOT_SIZE, 1, storage.workspace.tables, tables));
    EXPECT_EQ(tables.slot_size, 0U);
}

// Returns the slot size that texts of up to longest bytes take, as
// table_slot_size promises it.
std::size_t slot_for(std::size_t longest) {
    if (longest <= SMALL_SLOT_SIZE) return SMALL_SLOT_SIZE;
    return longest <= LARGE_SLOT_SIZE ? LARGE_SLOT_SIZE : 0;
}

// The slot size is decided from both ends of each range: the longest text
// lies at the lower end (output 0) of some ranges and at the upper end
// (output 32767) of others, reversed and negative ones included. The texts
// at those ends are the exact model's (tests/e2e/oracle.py); each is long
// enough to change the slot size on its own, 16 bytes being the small
// slot's room and 32 the large one's.
TEST(TextTable, SlotSizeLooksAtBothEndsOfEveryRange) {
    struct Case {
        const char* what;
        QuantityRange x;
        std::uint32_t longest_at;  // the output whose text is the longest
        const char* longest;
    };
    constexpr std::uint32_t LOWER = 0;
    constexpr std::uint32_t UPPER = RANDOM_OUTPUTS - 1;
    const Case cases[] = {
        {"lower end, negative", {-1e10f, 0}, LOWER, "-10000000000.00"},
        {"upper end", {0, 1e11f}, UPPER, "99996946194.25"},
        {"reversed, lower end", {1e11f, 0}, LOWER, "99999997952.00"},
        {"reversed, upper end, negative", {0, -1e11f}, UPPER, "-99996946194.24"},
        {"negative, lower end", {-1e11f, -1}, LOWER, "-99999997952.00"},
        {"lower end, negative, too long", {-1e26f, 0}, LOWER, "-100000002537764290000000000.00"},
        {"upper end, too long", {0, 2e26f}, UPPER, "199993901559748687000000000.00"},
        {"reversed, lower end, too long", {1e26f, 0}, LOWER, "100000002537764290000000000.00"},
        {"reversed, upper end, negative, too long", {0, -1e26f}, UPPER, "-99996950779874343700000000.00"},
        {"short at both ends", {-2, -1}, LOWER, "-2.00"},
    };
    // Every other column's texts are short; the mass column's take
    // "0.000000e+00 \t4" and the line end.
    const std::size_t mass_piece = std::string_view("0.000000e+00 \t4").size() + LINE_END.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunRequest request{1000000, {}};
        request.ranges.fill({0, 1});
        request.ranges[0] = c.x;
        // Column x's piece: its number, " \t" and the next column's " ".
        const std::string piece = std::string(c.longest) + " \t ";
        ASSERT_EQ(direct_piece(0, c.x, c.longest_at), piece);
        EXPECT_EQ(table_slot_size(request), slot_for(std::max(piece.size(), mass_piece)));
    }
}

// Returns the text of count lines of request from seed, drawn and
// formatted value by value.
std::string direct_lines(const RunRequest& request, std::uint16_t seed, std::int64_t count) {
    std::string text(static_cast<std::size_t>(count) * MAX_LINE_CHARS, '\0');
    RandomSource source = seed_random(seed);
    const LinePlan plan = direct_plan(request);
    text.resize(static_cast<std::size_t>(write_object_lines(plan, source, count, text.data()) - text.data()));
    return text;
}

// However the room falls against the lines, the lines_fitting(plan, room)
// lines that write_object_lines makes stay within room, although a copy
// from a table moves a whole slot past its text. Every line here is as
// long as the longest (every text of a range has one length), so only
// slack kept for the last slot keeps the last copy inside.
TEST(CopyLines, TheLinesThatFitStayWithinTheirRoom) {
    RunRequest request{0, {}};
    request.ranges.fill({0, 1});
    request.ranges[QUANTITY_COUNT - 1] = {-2, -1};  // "-1.370000e+00 \t4": a large slot past 16 bytes
    const MappedWorkspace storage;
    const std::size_t slot_size = table_slot_size(request);
    ASSERT_EQ(slot_size, LARGE_SLOT_SIZE);
    const LinePlan plans[] = {direct_plan(request),
                              tabulated_plan(request, slot_size, 1, storage.workspace.tables, false)};
    ASSERT_EQ(plans[1].tables.slot_size, LARGE_SLOT_SIZE);
    constexpr std::size_t GUARD = 2 * LARGE_SLOT_SIZE;
    constexpr char UNTOUCHED = '#';
    for (const LinePlan& plan : plans) {
        SCOPED_TRACE(plan.tables.slot_size == 0 ? "drawn" : "copied");
        for (const std::size_t lines : {std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
            for (std::size_t extra = 0; extra <= LARGE_SLOT_SIZE; ++extra) {
                const std::size_t room = lines * plan.max_line + extra;
                SCOPED_TRACE(::testing::Message() << "room " << room);
                std::string buffer(room + GUARD, UNTOUCHED);
                const std::int64_t count = lines_fitting(plan, room);
                RandomSource source = seed_random(777);
                const auto length =
                    static_cast<std::size_t>(write_object_lines(plan, source, count, buffer.data()) - buffer.data());
                ASSERT_LE(length, room);
                EXPECT_EQ(buffer.substr(room), std::string(GUARD, UNTOUCHED));
                EXPECT_EQ(buffer.substr(0, length), direct_lines(request, 777, count));
            }
        }
    }
}

}  // namespace
}  // namespace nubo
