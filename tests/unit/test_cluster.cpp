#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "front/command_line.hpp"
#include "output_files.hpp"
#include "float_report.hpp"
#include "platform/newline.hpp"
#include "run/carry_out.hpp"
#include "workspace_fixture.hpp"

namespace nubo {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_BOUND = std::numeric_limits<float>::quiet_NaN();

// Runs write_cluster into a file and returns what it wrote.
std::string table_of(const RunRequest& request, std::uint16_t seed, RunSettings settings = {}) {
    const ReadBackFile file("table");
    OutputStream out;
    out.fd = file.fd();
    const RunOutcome outcome = write_cluster(request, seed, out, settings, shared_workspace());
    EXPECT_EQ(outcome.write_error, 0);
    EXPECT_FALSE(outcome.domain_error);
    return file.contents();
}

// Returns the reason write_error_reason gives for error.
std::string reason_of(int error) {
    char room[MAX_WRITE_ERROR_REASON];
    return std::string(write_error_reason(error, room));
}

// The lines end as the system's text does: LF, or CR LF on Windows.
const std::string SEED0_LINE1 = "0.00 \t 0.01 \t 0.00 \t 0.33 \t 0.03 \t 0.35 \t 2.100000e-01 \t4" + std::string(NEWLINE);
const std::string SEED0_LINE2 = "0.54 \t 0.19 \t 0.70 \t 0.95 \t 0.27 \t 0.44 \t 1.100000e-01 \t4" + std::string(NEWLINE);

TEST(Cluster, SeedZeroUnitRanges) {
    EXPECT_EQ(table_of(all_ranges(2, {0, 1}), 0), SEED0_LINE1 + SEED0_LINE2);
}

TEST(Cluster, CountsOfZeroOrBelowWriteNothing) {
    for (std::int64_t count : {std::int64_t{0}, std::int64_t{-5}, std::numeric_limits<std::int64_t>::min()}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(table_of(all_ranges(count, {0, 1}), 0), "");
    }
}

TEST(Cluster, NonFiniteBoundIsNotDrawnWhenNoObjectIsWritten) {
    EXPECT_EQ(table_of(all_ranges(0, {0, INF}), 0), "");
}

TEST(Cluster, ObjectsFollowOneAnotherOnOneSequence) {
    // The second object starts where the first one's seven draws left off, so
    // a table of 5 objects begins with the table of 2.
    const std::string five = table_of(all_ranges(5, {0, 1}), 0);
    EXPECT_EQ(five.substr(0, SEED0_LINE1.size() + SEED0_LINE2.size()), SEED0_LINE1 + SEED0_LINE2);
    EXPECT_EQ(std::count(five.begin(), five.end(), '\n'), 5);
}

TEST(Cluster, TablesLargerThanTheBufferArriveWhole) {
    const std::string table = table_of(all_ranges(20000, {-1e6f, 1e6f}), 7);
    EXPECT_GT(table.size(), 4 * OUTPUT_BUFFER_SIZE);
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 20000);
    EXPECT_EQ(table.back(), '\n');
    // Only the line ends have a CR, where they have one.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\r'), NEWLINE.size() == 2 ? 20000 : 0);
}

TEST(Cluster, WriteErrorsAreReturnedAndStopTheRun) {
    struct Case {
        const char* what;
        int fd;
        int expected;
    };
    const FailingOutput failing = open_failing_output();
    ASSERT_GE(failing.fd, 0);
    int pipe_fds[2];
    ASSERT_TRUE(open_pipe(pipe_fds));
    close_fd(pipe_fds[1]);
    const int read_only = pipe_fds[0];
    // -1: the failing output, whose error is known by its reason.
    const Case cases[] = {
        {"failing output", failing.fd, -1}, {"read end of a pipe", read_only, READ_ONLY_FD_ERROR},
        {"closed", 1000, CLOSED_FD_ERROR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputStream out;
        out.fd = c.fd;
        // A count this large only finishes because the run stops at the error.
        const int error = write_cluster(all_ranges(std::numeric_limits<std::int64_t>::max(), {0, 1}), 0, out, {},
                                        shared_workspace())
                              .write_error;
        if (c.expected >= 0) {
            EXPECT_EQ(error, c.expected);
        } else {
            EXPECT_EQ(reason_of(error), failing.reason);
        }
    }
    close_fd(failing.fd);
    close_fd(read_only);
}

TEST(Cluster, AFailureOnlyAtTheFinalFlushIsReported) {
    // Two objects fit in the buffer, so the one write is the final flush.
    const FailingOutput failing = open_failing_output();
    ASSERT_GE(failing.fd, 0);
    OutputStream out;
    out.fd = failing.fd;
    EXPECT_EQ(reason_of(write_cluster(all_ranges(2, {0, 1}), 0, out, {}, shared_workspace()).write_error),
              failing.reason);
    close_fd(failing.fd);
}

// A buffer that fills mid-line sends the whole lines before it and keeps
// the line begun; a line with no end in the buffer goes out as it comes.
// The text, put piece by piece as nubo-seed puts its lines, arrives
// unchanged, and a failed write still ends all output.
TEST(OutputStream, LinesCrossingTheBufferArriveUnchanged) {
    struct Case {
        const char* what;
        std::size_t line_length;  // its line feed included
    };
    const Case cases[] = {{"short lines", 97},
                          {"lines of half a buffer and a byte", OUTPUT_BUFFER_SIZE / 2 + 1},
                          {"lines of the buffer's size", OUTPUT_BUFFER_SIZE},
                          {"lines longer than the buffer", OUTPUT_BUFFER_SIZE + 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (std::size_t i = 0; text.size() < 3 * OUTPUT_BUFFER_SIZE; ++i) {
            text.append(c.line_length - 1, static_cast<char>('a' + i % 26));
            text.push_back('\n');
        }
        const ReadBackFile file("lines");
        OutputStream out;
        out.fd = file.fd();
        for (std::size_t at = 0; at < text.size(); at += 7) put_output(out, std::string_view(text).substr(at, 7));
        EXPECT_TRUE(flush_output(out));
        EXPECT_TRUE(file.contents() == text);
    }
    const FailingOutput failing = open_failing_output();
    ASSERT_GE(failing.fd, 0);
    OutputStream out;
    out.fd = failing.fd;
    const std::string lines(OUTPUT_BUFFER_SIZE + 10, '\n');
    put_output(out, "a line begun, ");
    put_output(out, lines);
    EXPECT_EQ(reason_of(output_error(out)), failing.reason);
    put_output(out, lines);
    EXPECT_FALSE(flush_output(out));
    EXPECT_EQ(reason_of(output_error(out)), failing.reason);
    close_fd(failing.fd);
}

TEST(OutputStream, WholeLinesWithinALimit) {
    struct Case {
        const char* text;
        std::size_t limit;
        std::size_t expected;
    };
    const Case cases[] = {
        {"ab\ncd\nef", 100, 8},     // shorter than the limit: all of it
        {"ab\ncd\nef", 8, 8},       // as long as the limit
        {"ab\ncd\nef\n", 8, 6},    // the last line end just past the limit
        {"ab\ncd\nef\n", 6, 6},    // a line end at the limit
        {"ab\ncd\nef\n", 5, 3},    // one inside it
        {"ab\r\ncd\r\n", 7, 4},   // CR LF ends at its LF
        {"abcdef\n", 3, 3},         // no line end within: the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(whole_lines_within(c.text, c.limit), c.expected);
    }
}

// Every way of making the lines gives the bytes that drawing and formatting
// each value in turn gives: the tables (by grid index or by output, small or
// large slots, shared or not, or refused for long texts) and any number of
// workers, blocks ending anywhere in a line.
TEST(Cluster, TablesAndWorkersLeaveTheTableUnchanged) {
    struct Case {
        const char* what;
        std::int64_t count;
        QuantityRange position, velocity, mass;
    };
    const Case cases[] = {
        {"typical", 60000, {0, 100}, {-10, 10}, {1, 200}},
        {"fractional bounds", 45000, {0.1f, 6.875f}, {-0.3f, 0.7f}, {0.015f, 0.015f}},
        {"reversed", 45000, {5, -5}, {1, 0}, {200, 1}},
        {"wide", 40000, {-1e6f, 1e6f}, {-32768, 32768}, {0, 1e30f}},
        {"equal bounds", 40000, {-0.001f, -0.001f}, {0.125f, 0.125f}, {12345.67f, 12345.67f}},
        {"large slots", 40000, {1e20f, 1e21f}, {-1e9f, 1e9f}, {-1e-30f, 1e-30f}},
        {"too long for a slot", 40000, {1e30f, 1e31f}, {0, 1}, {0, 1}},
        {"unit", 33000, {0, 1}, {0, 1}, {0, 1}},
        {"fewer objects than a block holds", 37, {0, 100}, {-10, 10}, {1, 200}},
        {"one object", 1, {0, 100}, {-10, 10}, {1, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunRequest request{c.count, {c.position, c.position, c.position, c.velocity, c.velocity, c.velocity, c.mass}};
        const std::string direct =
            table_of(request, 4321, {.max_threads = 1, .text_tables = false, .vector_entries = false, .cheapest = false});
        EXPECT_EQ(std::count(direct.begin(), direct.end(), '\n'), c.count);
        EXPECT_EQ(std::count(direct.begin(), direct.end(), '\r'), NEWLINE.size() == 2 ? c.count : 0);
        for (const int workers : {1, 2, 3, 8}) {
            for (const bool vector_entries : {false, true}) {
                SCOPED_TRACE(testing::Message() << workers << " workers, vector entries " << vector_entries);
                EXPECT_TRUE(table_of(request, 4321,
                                     {.max_threads = workers, .vector_entries = vector_entries, .cheapest = false}) ==
                            direct);
            }
        }
        EXPECT_TRUE(table_of(request, 4321, {.max_threads = 3, .text_tables = false, .cheapest = false}) == direct);
        // Whatever plan the costs choose.
        EXPECT_TRUE(table_of(request, 4321, {.max_threads = 8}) == direct);
    }
}

TEST(Cluster, WorkersStopAtAWriteError) {
    const FailingOutput failing = open_failing_output();
    ASSERT_GE(failing.fd, 0);
    OutputStream out;
    out.fd = failing.fd;
    // Only the error ends a run of this length; a worker left waiting would
    // hang the test.
    const RunRequest request = all_ranges(std::numeric_limits<std::int64_t>::max(), {0, 100});
    EXPECT_EQ(reason_of(write_cluster(request, 0, out, {.max_threads = 4, .cheapest = false}, shared_workspace())
                            .write_error),
              failing.reason);
    EXPECT_EQ(reason_of(write_cluster(request, 0, out, {.max_threads = 4, .text_tables = false, .cheapest = false},
                                      shared_workspace())
                            .write_error),
              failing.reason);
    close_fd(failing.fd);
}

// The run itself ends nothing: it returns after the columns before the bad
// one have been flushed, and says why it stopped; a failed flush of them is
// returned beside the Domain error, for the front end to report both.
TEST(Cluster, DomainErrorIsReturnedWithTheWriteError) {
    RunRequest request = all_ranges(3, {0, 1});
    request.ranges[2] = {0, NAN_BOUND};
    {
        SCOPED_TRACE("file");
        const ReadBackFile file("partial");
        OutputStream out;
        out.fd = file.fd();
        const RunOutcome outcome = write_cluster(request, 0, out, {.max_threads = 8, .cheapest = false},
                                                 shared_workspace());
        EXPECT_TRUE(outcome.domain_error);
        EXPECT_EQ(outcome.write_error, 0);
        EXPECT_EQ(file.contents(), "0.00 \t 0.01 \t");
    }
    {
        SCOPED_TRACE("failing output");
        const FailingOutput failing = open_failing_output();
        ASSERT_GE(failing.fd, 0);
        OutputStream out;
        out.fd = failing.fd;
        const RunOutcome outcome = write_cluster(request, 0, out, {.max_threads = 8, .cheapest = false},
                                                 shared_workspace());
        EXPECT_TRUE(outcome.domain_error);
        EXPECT_EQ(reason_of(outcome.write_error), failing.reason);
        close_fd(failing.fd);
    }
}

TEST(ClusterDeathTest, DomainErrorKeepsTheColumnsBeforeIt) {
    struct Case {
        std::size_t column;
        float lo;
        float hi;
        std::string expected_output;
    };
    const Case cases[] = {
        {0, 0, INF, ""},
        {1, NAN_BOUND, 1, "0.00 \t"},
        {6, NAN_BOUND, 1, "0.00 \t 0.01 \t 0.00 \t 0.33 \t 0.03 \t 0.35 \t"},
        {6, -INF, INF, "0.00 \t 0.01 \t 0.00 \t 0.33 \t 0.03 \t 0.35 \t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        RunRequest request = all_ranges(3, {0, 1});
        request.ranges[c.column] = {c.lo, c.hi};
        const ReadBackFile file("partial-" + std::to_string(c.column));
        EXPECT_EXIT(
            {
                OutputStream out;
                out.fd = file.fd();
                report_outcome(write_cluster(request, 0, out, {}, shared_workspace()));
            },
            ::testing::ExitedWithCode(3),
            float_report_pattern("Domain"));
        EXPECT_EQ(file.contents(), c.expected_output);
    }
}

}  // namespace
}  // namespace nubo
