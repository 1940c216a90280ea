/*
 * Checks the code that works back from a printed table to its seed, along with the date, shell
 * word, line, float and number text around it. Expected values are either literal cases or come
 * from a slower second way, such as a calendar walked day by day or the tables that write_cluster
 * prints. In the search tests, table_lines turns a request and a seed into lines for match_line.
 * start_search must come first for each request, because a test may reuse its fixture's
 * SeedSearch; match_line then narrows the candidates, and lines_to_tell_apart works from those
 * that remain.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "arith/float_error.hpp"
#include "front/read_number.hpp"
#include "generator/draw.hpp"
#include "generator/random_source.hpp"
#include "run/carry_out.hpp"
#include "seed/line_reader.hpp"
#include "seed/read_command.hpp"
#include "seed/reproduce_command.hpp"
#include "seed/seed_search.hpp"
#include "same_bits.hpp"
#include "workspace_fixture.hpp"

namespace nubo {
namespace {

// ---------------------------------------------------------------------------
// Dates

TEST(UtcText, KnownDates) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "1970-01-01 00:00:00"},
        {-1, "1969-12-31 23:59:59"},
        {-86400, "1969-12-31 00:00:00"},
        {1310720000, "2011-07-15 08:53:20"},        // 20000 * 65536, seed 0
        {1310720000 + 65535, "2011-07-16 03:05:35"},  // the block's last second
        {951782400, "2000-02-29 00:00:00"},          // 2000 divides by 400: a leap year
        {951868800, "2000-03-01 00:00:00"},
        {4107456000, "2100-02-28 00:00:00"},         // 2100 divides by 100 only: none
        {4107542400, "2100-03-01 00:00:00"},
        {1709164800, "2024-02-29 00:00:00"},
        {2147483647, "2038-01-19 03:14:07"},         // the last signed 32-bit second
        {2147483648, "2038-01-19 03:14:08"},
        {-2208988800, "1900-01-01 00:00:00"},
        {253402300799, "9999-12-31 23:59:59"},
        {-62167219200, "0000-01-01 00:00:00"},
        {-62162121600, "0000-02-29 00:00:00"},       // year 0 divides by 400
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The buffer starts as zeros and has one byte to spare, so EXPECT_STREQ finds an end to
        // the text whether or not write_utc_text writes one.
        char text[UTC_TEXT_CHARS + 1] = {};
        EXPECT_EQ(write_utc_text(c.seconds, text), UTC_TEXT_CHARS);
        EXPECT_STREQ(text, c.text);
    }
}

// Pads with zeros on the left: padded(7, 2) is "07". The value must not have more digits than
// width, since width - text.size() is unsigned and would wrap to a huge count.
std::string padded(int value, std::size_t width) {
    std::string text = std::to_string(value);
    return std::string(width - text.size(), '0') + text;
}

TEST(UtcText, EveryDayOfFourCenturiesFollowsTheLastOne) {
    // Day after day from 1600 to 2400 the date moves on by one, months
    // having their lengths and February its leap days.
    auto leap = [](int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); };
    int year = 1600, month = 1, day = 1;
    const std::int64_t start = -11676096000;  // 1600-01-01
    // 146097 days are 400 Gregorian years (400 * 365 + 97 leap days), so two of them lead from
    // 1600-01-01 to 2400-01-01 and cross 1970, where the seconds change sign.
    for (std::int64_t d = 0; d < 146097 * 2; ++d) {
        char text[UTC_TEXT_CHARS + 1] = {};
        // Adding 86399 asks for the day's last second, where a division that rounds towards zero
        // would slip a day before 1970: for 1969-12-31 the argument is -86400 + 86399 = -1.
        write_utc_text(start + d * 86400 + 86399, text);
        const std::string expected = padded(year, 4) + "-" + padded(month, 2) + "-" + padded(day, 2) + " 23:59:59";
        ASSERT_EQ(std::string(text), expected) << "day " << d;
        const int days_in_month[] = {31, leap(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The month lengths were taken for the day just checked, before the date moves on. In
        // 1600, 28 February becomes 29, which is not above 29 and stays; the next step gives 30,
        // so the month turns to March.
        if (++day > days_in_month[month - 1]) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    // The step after the last day checked, 2399-12-31, carries the expected date into 2400. This
    // confirms that the walk covered whole years.
    EXPECT_EQ(year, 2400);
}

// ---------------------------------------------------------------------------
// Shell words

std::string shell_word(std::string_view word) {
    // The stream outlives the call, so its length is set back to 0 each time, or the word before
    // would still stand in front. The result is taken straight from the buffer, by length, which
    // keeps zero bytes; the descriptor of -1 means nothing could be written out anyway.
    static OutputStream out;
    out.fd = -1;
    out.length = 0;
    put_shell_word(out, word);
    return std::string(out.buffer, out.length);
}

TEST(ShellWord, PlainWordsStayAsTheyAre) {
    for (const char* word : {"0", "-10", "1e-30", "+INF", "0.5", "x_y,z:1@2%3/4"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(shell_word(word), word);
    }
}

// Inside single quotes a shell takes every character literally except the single quote itself.
// That one is written by closing the quotes, adding \' and opening them again, so 1' becomes '1'
// then \' then ''. An empty word needs its pair of quotes, or the shell would drop the argument.
TEST(ShellWord, OthersAreQuoted) {
    struct Case {
        // A std::string rather than a C string, so that the last case can hold a zero byte through
        // its explicit length of 3.
        std::string word;
        const char* quoted;
    };
    const Case cases[] = {
        {"", "''"},
        {" 0", "' 0'"},
        {"1'", "'1'\\'''"},
        {"'", "''\\'''"},
        {"a''b", "'a'\\'''\\''b'"},
        {"$HOME", "'$HOME'"},
        {"`x`", "'`x`'"},
        {"a\\b", "'a\\b'"},
        {"1\n2", "'1\n2'"},
        {"~", "'~'"},
        {"a=b", "'a=b'"},
        {"*", "'*'"},
        {"!1", "'!1'"},
        {std::string("a\0b", 3), "'a\0b'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // quoted is a C string and would be cut at the zero byte, so that one case spells out its
        // 5 bytes: quote, a, zero, b, quote.
        const std::string expected = c.word.find('\0') == std::string::npos ? std::string(c.quoted)
                                                                           : std::string("'a\0b'", 5);
        EXPECT_EQ(shell_word(c.word), expected);
    }
}

// ---------------------------------------------------------------------------
// Lines

// A reader of an in-memory file holding text.
struct FileReader {
    std::unique_ptr<LineReader> reader = std::make_unique<LineReader>();
    // The write leaves the file offset at the end, so it is moved back to 0 before use; otherwise
    // read_line would find the end of the file at once. The checks are EXPECT because GoogleTest's
    // ASSERT macros return from the function, which a constructor does not allow.
    explicit FileReader(const std::string& text) {
        reader->fd = ::memfd_create("lines", 0);
        EXPECT_GE(reader->fd, 0);
        EXPECT_EQ(::write(reader->fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::lseek(reader->fd, 0, SEEK_SET);
    }
    ~FileReader() { ::close(reader->fd); }
    // The destructor closes the descriptor, so exactly one object may own it; a copy would close
    // it a second time.
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
};

// One line as the tests compare it. It owns a copy of the text, so it stays valid whatever later
// read_line calls do to the reader.
struct SeenLine {
    LineKind kind;
    std::string text;
    bool too_long;
    bool operator==(const SeenLine&) const = default;
};

std::vector<SeenLine> lines_of(const std::string& text) {
    FileReader file(text);
    std::vector<SeenLine> lines;
    // Only LineKind::none ends the loop. A last line without a line feed comes back as cut_short
    // and is collected too, and the call after it must then return none.
    for (Line line = read_line(*file.reader); line.kind != LineKind::none; line = read_line(*file.reader))
        lines.push_back({line.kind, std::string(line.text), line.too_long});
    EXPECT_EQ(file.reader->error, 0);
    return lines;
}

// One carriage return directly before the line feed belongs to the line end and is dropped; any
// other stays in the text, so "a\r\r\n" gives "a\r". Text cut short keeps even a final carriage
// return, as no line feed followed it. A line feed at the very end starts no further empty line.
TEST(LineReader, LineEnds) {
    using K = LineKind;
    struct Case {
        std::string text;
        std::vector<SeenLine> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\n", {{K::whole, "", false}}},
        {"a\nb\n", {{K::whole, "a", false}, {K::whole, "b", false}}},
        {"a\r\nb\r\n", {{K::whole, "a", false}, {K::whole, "b", false}}},
        {"a\r\r\n", {{K::whole, "a\r", false}}},
        {"\r\n", {{K::whole, "", false}}},
        {"a\rb\n", {{K::whole, "a\rb", false}}},
        {"a\nb", {{K::whole, "a", false}, {K::cut_short, "b", false}}},
        {"a\nb\r", {{K::whole, "a", false}, {K::cut_short, "b\r", false}}},
        {"a\n\n", {{K::whole, "a", false}, {K::whole, "", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lines_of(c.text), c.lines);
    }
}

TEST(LineReader, LinesAcrossChunks) {
    // Lines that straddle the end of a chunk, and a line feed that is a
    // chunk's first or last byte.
    for (std::size_t first : {READ_CHUNK_SIZE - 3, READ_CHUNK_SIZE - 2, READ_CHUNK_SIZE - 1, READ_CHUNK_SIZE}) {
        SCOPED_TRACE(first);
        std::string text;
        std::vector<SeenLine> expected;
        // Stopping while another 101 bytes would still fit short of first keeps text.size() below
        // first, so the filler's length below cannot wrap; it comes out between 0 and 100.
        while (text.size() + 101 < first) {
            text += std::string(100, 'x') + "\n";
            expected.push_back({LineKind::whole, std::string(100, 'x'), false});
        }
        const std::string filler(first - text.size() - 1, 'y');
        // The carriage return lands at offset first - 1, the line feed at first, z at first + 1
        // and its line feed at first + 2. With N for READ_CHUNK_SIZE, first = N - 3 puts the last
        // line feed at N - 1, the chunk's final byte; N - 2 puts it at N, the next chunk's first
        // byte; N - 1 separates z from the line feed before it; and N splits the CR LF pair
        // itself.
        text += filler + "\r\n" + "z\n";
        expected.push_back({LineKind::whole, filler, false});
        expected.push_back({LineKind::whole, "z", false});
        EXPECT_EQ(lines_of(text), expected);
    }
}

// The limit is inclusive: MAX_KEPT_LINE_CHARS characters are kept, and one more leaves an empty
// text with too_long set. The reader must still skip to the long line's own line feed, however
// many chunks away, or the rest of it would show up as extra lines before "d". Being too long and
// being cut short are independent, as the last line shows.
TEST(LineReader, LongLinesKeepOnlyThatTheyWereLong) {
    const std::string longest(MAX_KEPT_LINE_CHARS, 'a');
    const std::string longer(MAX_KEPT_LINE_CHARS + 1, 'b');
    const std::string huge(3 * READ_CHUNK_SIZE + 5, 'c');
    EXPECT_EQ(lines_of(longest + "\n" + longer + "\n" + huge + "\nd\n" + huge),
              (std::vector<SeenLine>{{LineKind::whole, longest, false},
                                     {LineKind::whole, "", true},
                                     {LineKind::whole, "", true},
                                     {LineKind::whole, "d", false},
                                     {LineKind::cut_short, "", true}}));
}

TEST(LineReader, WaitsOnANonBlockingPipe) {
    // A parent may leave its pipe non-blocking; a writer that is slow to
    // start must still be read to its end, not reported as an error.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // F_SETFL replaces the whole set of status flags, so the present ones are fetched and
    // O_NONBLOCK is added to them.
    ASSERT_EQ(::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The pieces do not match the lines: each line arrives in two parts with a pause between
        // them, so the reader meets an empty pipe in mid-line as well as before the first byte.
        // Closing the write end afterwards is what gives it an end of file.
        for (const char* piece : {"first", " line\nsecond", " line\n"}) {
            EXPECT_EQ(::write(ends[1], piece, std::strlen(piece)), static_cast<ssize_t>(std::strlen(piece)));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(ends[1]);
    });
    auto reader = std::make_unique<LineReader>();
    reader->fd = ends[0];
    std::vector<std::string> lines;
    for (Line line = read_line(*reader); line.kind == LineKind::whole; line = read_line(*reader))
        lines.emplace_back(line.text);
    // The writer is joined before the read end is closed, since writing to a pipe that has no
    // reader raises SIGPIPE and would end the test process.
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(reader->error, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second line"}));
}

// A directory can be opened for reading, but read on it fails with EISDIR, which makes an error
// easy to provoke. The kind is none both here and at a normal end of file, so a caller has to look
// at error to tell the two apart.
TEST(LineReader, ReadErrorEndsTheLines) {
    LineReader reader;
    reader.fd = ::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(reader.fd, 0);
    EXPECT_EQ(read_line(reader).kind, LineKind::none);
    EXPECT_EQ(reader.error, EISDIR);
    ::close(reader.fd);
}

// ---------------------------------------------------------------------------
// The search

// nubo's table of request at seed, as its run writes it, one string a line.
std::vector<std::string> table_lines(const RunRequest& request, std::uint16_t seed) {
    // The run writes its table to an in-memory file. The file's size comes from seeking to its
    // end, and pread then reads from offset 0 regardless of where that left the offset. The whole
    // table is written and held, so callers pass small counts and finite ranges.
    OutputStream out;
    out.fd = ::memfd_create("table", 0);
    const RunOutcome outcome = write_cluster(request, seed, out, {}, shared_workspace());
    EXPECT_EQ(outcome.write_error, 0);
    EXPECT_FALSE(outcome.domain_error);
    std::string text(static_cast<std::size_t>(::lseek(out.fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(out.fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    ::close(out.fd);
    std::vector<std::string> lines;
    // Splits at line feeds and drops them, relying on the last line to end in one like the others.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// GoogleTest builds a new fixture for each test, so no candidates carry over from one test to
// another. Within a test, start_search is what begins afresh.
struct SearchFixture : ::testing::Test {
    std::unique_ptr<SeedSearch> search = std::make_unique<SeedSearch>();
    std::unique_ptr<GroupScratch> scratch = std::make_unique<GroupScratch>();

    std::vector<std::uint16_t> seeds() const {
        std::vector<std::uint16_t> found;
        for (std::size_t i = 0; i < search->candidates; ++i) found.push_back(search->candidate[i].seed);
        return found;
    }
};

TEST_F(SearchFixture, ConstantColumnsAreThoseWithOneTextForEveryOutput) {
    const QuantityRange ranges[] = {
        {0, 1}, {1, 1}, {1, 0}, {0, 1e-8f}, {-1e-8f, 0}, {0, 0.004f}, {0, 0.005f},
        {-0.001f, -0.001f}, {-0.004f, 0.004f}, {1e20f, 1e20f}, {1e20f, 1.00001e20f},
        {99999, 100000}, {100000, 100000.05f}, {0, 1e30f}, {-0.0f, -0.0f}, {12345.67f, 12345.67f},
    };
    for (const QuantityRange& range : ranges) {
        // The first and the last column are both tried, because write_column is given the column
        // and the same range may have one text in one of them and several in the other.
        for (std::size_t q : {std::size_t{0}, QUANTITY_COUNT - 1}) {
            SCOPED_TRACE(testing::Message() << range.lo << " to " << range.hi << ", column " << q);
            RunRequest request = all_ranges(1, {0, 1});
            request.ranges[q] = range;
            start_search(*search, request);
            char first[MAX_COLUMN_CHARS], other[MAX_COLUMN_CHARS];
            const std::size_t length = write_column(q, draw_from_output(0, range), first);
            bool constant = true;
            // Works out the answer by brute force: every random output is drawn and written, and
            // the first text that differs from output 0's settles it. The lengths are compared
            // before the bytes, so memcmp sees only characters that were written for both.
            for (int r = 1; r < static_cast<int>(RANDOM_OUTPUTS) && constant; ++r) {
                const std::size_t other_length = write_column(q, draw_from_output(r, range), other);
                constant = other_length == length && std::memcmp(first, other, length) == 0;
            }
            EXPECT_EQ(search->columns[q].constant, constant);
        }
    }
}

TEST_F(SearchFixture, FindsTheSeedOfRunTables) {
    const RunRequest request = all_ranges(3, {0, 100});
    // The list includes both ends of the 16-bit seed range, 0 and 65535, where a loop over the
    // seeds is most easily off by one.
    for (std::uint16_t seed : std::initializer_list<std::uint16_t>{0, 1, 4256, 14806, 65535}) {
        SCOPED_TRACE(seed);
        start_search(*search, request);
        for (const std::string& line : table_lines(request, seed)) match_line(*search, line);
        EXPECT_EQ(seeds(), std::vector<std::uint16_t>{seed});
        EXPECT_EQ(search->lines, 3);
        // A single candidate has nothing left to be told apart from, so the answer is the number
        // of lines already matched, 3.
        const Separation apart = lines_to_tell_apart(*search, *scratch);
        EXPECT_EQ(apart.kind, Separation::Kind::told_apart);
        EXPECT_EQ(apart.lines, 3);
    }
}

TEST_F(SearchFixture, LinesBeyondTheTableOrPastADomainErrorMatchNothing) {
    const std::string line = table_lines(all_ranges(1, {0, 1}), 0)[0];
    // A count of 0 or below has no first line to match, and an infinite bound stops the run within
    // the first object, so no seed can have written the line.
    for (const RunRequest& request : {all_ranges(0, {0, 1}), all_ranges(-3, {0, 1}),
                                      all_ranges(1, {0, std::numeric_limits<float>::infinity()})}) {
        start_search(*search, request);
        EXPECT_EQ(match_line(*search, line), 0U);
    }
    start_search(*search, all_ranges(1, {0, 1}));
    EXPECT_EQ(match_line(*search, line), 1U);
    EXPECT_EQ(match_line(*search, line), 0U);  // a table of one object has no second line
}

TEST_F(SearchFixture, LinesToTellApartAgreeWithTheTablesThemselves) {
    // Ranges of two or three texts, where many seeds share their first
    // lines: the separation is the first line count at which the run's own
    // tables of the seeds found are pairwise different.
    const RunRequest requests[] = {
        all_ranges(30, {0, 0.01f}),
        [] {
            RunRequest r = all_ranges(30, {0, 0});
            r.ranges[2] = {0, 0.02f};
            // A range may run downwards, from lo to a smaller hi.
            r.ranges[5] = {1, 0.99f};
            return r;
        }(),
    };
    for (const RunRequest& request : requests) {
        for (std::uint16_t seed : std::initializer_list<std::uint16_t>{7, 60000}) {
            SCOPED_TRACE(seed);
            const std::vector<std::string> lines = table_lines(request, seed);
            start_search(*search, request);
            // Only the first line is matched, so that several seeds remain and lines_to_tell_apart
            // has to look ahead for the rest.
            match_line(*search, lines[0]);
            const std::vector<std::uint16_t> found = seeds();
            ASSERT_GT(found.size(), 1U);
            std::vector<std::vector<std::string>> tables;
            for (std::uint16_t s : found) tables.push_back(table_lines(request, s));
            std::int64_t expected = 0;
            std::vector<std::string> prefixes(tables.size());
            // Each prefix grows by one line per round, so after round n it holds the first n lines
            // of its table. A set drops equal strings, so it has as many members as there are
            // tables exactly when no two prefixes agree. Prefixes that differ once differ from
            // then on, which makes the first such n the answer.
            for (std::int64_t n = 1; n <= request.count && expected == 0; ++n) {
                for (std::size_t a = 0; a < tables.size(); ++a)
                    prefixes[a] += tables[a][static_cast<std::size_t>(n - 1)] + "\n";
                if (std::set<std::string>(prefixes.begin(), prefixes.end()).size() == tables.size()) expected = n;
            }
            ASSERT_GT(expected, 0);
            const Separation separation = lines_to_tell_apart(*search, *scratch);
            EXPECT_EQ(separation.kind, Separation::Kind::told_apart);
            EXPECT_EQ(separation.lines, expected);
            EXPECT_EQ(seeds(), found);  // the search is left as it was
        }
    }
}

// Two objects with so few possible texts leave some seeds with equal tables. The answer is then
// whole_table, with the table's own count of 2 as its number of lines.
TEST_F(SearchFixture, TablesTooShortToTellTheSeedsApart) {
    const RunRequest request = all_ranges(2, {0, 0.01f});
    start_search(*search, request);
    match_line(*search, table_lines(request, 3)[0]);
    ASSERT_GT(search->candidates, 1U);
    const Separation separation = lines_to_tell_apart(*search, *scratch);
    EXPECT_EQ(separation.kind, Separation::Kind::whole_table);
    EXPECT_EQ(separation.lines, 2);
}

TEST_F(SearchFixture, EverySeedWritesTheSameTable) {
    // With lo equal to hi every random output writes the same text, so no line can rule out a
    // seed. The largest possible count means the answer cannot come from walking through the
    // table.
    const RunRequest request = all_ranges(std::numeric_limits<std::int64_t>::max(), {2.5f, 2.5f});
    start_search(*search, request);
    // The line comes from a table of one object with the same ranges, since table_lines writes out
    // the whole table it is asked for. Any seed would do in place of 9.
    const std::string line = table_lines(all_ranges(1, {2.5f, 2.5f}), 9)[0];
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(match_line(*search, line), SEED_COUNT);
    EXPECT_EQ(lines_to_tell_apart(*search, *scratch).kind, Separation::Kind::same_table);
}

TEST_F(SearchFixture, LookAheadStopsWithinItsBudget) {
    // x from 0 to 0.00001 writes 0.01 for 32 outputs of 32768 and 0.00 for
    // the rest, and every other column has one text: tens of thousands of
    // seeds share each line, and telling them all apart takes more lines
    // than the budget allows.
    RunRequest one_line = all_ranges(1, {1, 1});
    one_line.ranges[0] = {0, 1e-5f};
    RunRequest request = one_line;
    request.count = std::numeric_limits<std::int64_t>::max();
    start_search(*search, request);
    // If every column were constant, the answer would be same_table and the budget would never
    // come into play.
    ASSERT_FALSE(search->all_constant);
    match_line(*search, table_lines(one_line, 0)[0]);
    // An output gives 0.01 about once in 1024 (32 of 32768), so a first line with 0.00 rules out
    // only some 64 of the 65536 seeds.
    ASSERT_GT(search->candidates, 60000U);
    const Separation separation = lines_to_tell_apart(*search, *scratch);
    EXPECT_EQ(separation.kind, Separation::Kind::beyond_lookahead);
    EXPECT_GT(separation.lines, 1);
    EXPECT_LT(separation.lines, LOOKAHEAD_BUDGET);
}

}  // namespace
}  // namespace nubo

namespace nubo {
namespace {

// The distance between neighbouring values is rounded to double once, as
// x86-64 rounds it. From a lower bound of -2^-60 (1 + 2^-23) the next grid
// point is 0.01 - 2^-60 - 2^-83, drawn as 0x1.47ae147ae147ap-7, the double
// below 0.01's. Their distance, 0x1.47ae147ae147ap-7 + 2^-60 + 2^-83, lies
// just above the midpoint between the two doubles, so it rounds to 0.01's;
// rounded to 64 bits first, as i686's x87 unit does, it lands on the
// midpoint and goes to the even double below. The reversed range from
// +2^-60 (1 + 2^-23) to -0.03 steps down to the same distance.
TEST(ColumnValues, StepsAreRoundedOnce) {
    // The floating-point setup comes first because the steps are to be measured under the settings
    // the program itself computes with.
    setup_float_environment();
    // Exact as a float: 0x1.000002 is 1 + 2^-23, the float just above 1, scaled by 2^-60.
    const float tiny = 0x1.000002p-60f;
    struct Case {
        const char* name;
        QuantityRange range;
        double last;
    };
    const Case cases[] = {
        {"up from -2^-60 (1 + 2^-23)", {-tiny, 0.01f}, 0x1.47ae147ae147ap-7},
        {"down from 2^-60 (1 + 2^-23)", {tiny, -0.03f}, -0x1.47ae147ae147ap-7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColumnValues values = column_values(0, c.range);
        EXPECT_EQ(values.count, 2u);
        EXPECT_TRUE(same_bits(values.first, static_cast<double>(c.range.lo)));
        EXPECT_TRUE(same_bits(values.last, c.last));
        // Both steps are distances, so they are positive for the downward range too. Bits are
        // compared because the wrong answer is the very next double, ending in 7a where 0.01's
        // ends in 7b; EXPECT_DOUBLE_EQ accepts up to 4 units in the last place and would let it
        // pass.
        EXPECT_TRUE(same_bits(values.least_step, 0.01));
        EXPECT_TRUE(same_bits(values.greatest_step, 0.01));
    }
}

// The exact expansions, from Python's decimal module (Decimal(float)).
TEST(FormatExactFloat, EveryDigit) {
    struct Case {
        float value;
        const char* text;
    };
    // The digits are those of the stored float, not of the literal: floats near a million lie
    // 0.0625 apart, so 1000000.01f is exactly 1000000.
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1000000.01f, "1000000"},
        {0.1f, "0.100000001490116119384765625"},
        {-2.5f, "-2.5"},
        {1e-5f, "0.00000999999974737875163555145263671875"},
        {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
        {std::numeric_limits<float>::denorm_min(),
         "0.00000000000000000000000000000000000000000000140129846432481707092372958328991613128026194187651577175706"
         "828388979108268586060148663818836212158203125"},
        {std::numeric_limits<float>::infinity(), "infinity"},
        {-std::numeric_limits<float>::infinity(), "-infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[MAX_EXACT_FLOAT_CHARS];
        // The text is taken by the returned length, as the buffer is not cleared beforehand and no
        // terminating zero is relied on.
        EXPECT_EQ(std::string(text, format_exact_float(c.value, text)), c.text);
    }
    // The longest: the negative subnormal with the most significant digits.
    char text[MAX_EXACT_FLOAT_CHARS];
    // The bits 0x007fffff are the largest subnormal, (2^23 - 1) * 2^-149. An odd multiple of
    // 2^-149 has exactly 149 decimal places, so with the sign and "0." the text takes 152
    // characters.
    EXPECT_LE(format_exact_float(-std::bit_cast<float>(0x007fffffU), text), MAX_EXACT_FLOAT_CHARS);
}

}  // namespace
}  // namespace nubo

namespace nubo {
namespace {

// Where reading stops, from the syntax alone; the values are the readers'.
TEST(ReadText, WhereReadingStops) {
    struct Case {
        const char* text;
        std::size_t count_length;
        std::size_t bound_length;
    };
    // Lengths include leading white space, and 0 means that no number was found. An exponent
    // without digits is given back, so "1e+" stops after the 1. A count stops at the point or the
    // e, where a bound reads on: "1e5" gives 1 and 3. "+INFINITY" is read only as far as "+INF",
    // while a bare "inf" is not read at all. Twenty nines exceed 64 bits but are still consumed
    // whole.
    const Case cases[] = {
        {"", 0, 0},           {"abc", 0, 0},         {"-", 0, 0},          {"+.", 0, 0},
        {"  12", 4, 4},       {"12abc", 2, 2},       {"1e5", 1, 3},        {"1e", 1, 1},
        {"1e+", 1, 1},        {"100,000", 3, 3},     {"1,5", 1, 1},        {"-.5x", 0, 3},
        {"2.5e1 ", 1, 5},     {"1.5.5", 1, 3},       {"0x10", 1, 1},       {"+INF", 0, 4},
        {"-NANx", 0, 4},      {"+INFINITY", 0, 4},   {"inf", 0, 0},        {" \t\n-7", 5, 5},
        {"99999999999999999999", 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CountReading count = read_count_text(c.text);
        EXPECT_EQ(count.length, c.count_length);
        EXPECT_EQ(count.value, read_count(c.text));
        const BoundReading bound = read_bound_text(c.text);
        EXPECT_EQ(bound.length, c.bound_length);
        EXPECT_FALSE(bound.overflows);
        const float value = read_bound(c.text);
        // Comparing bytes tells -0 from 0, which == would not. NaNs are matched by kind instead,
        // since two of them may differ in their bits.
        EXPECT_TRUE(std::memcmp(&bound.value, &value, sizeof value) == 0 || (std::isnan(value) && std::isnan(bound.value)));
    }
}

// An overflowing bound is told, with its length, and the process goes on.
TEST(ReadText, OverflowIsReportedNotFatal) {
    struct Case {
        const char* text;
        std::size_t length;
    };
    // Halfway between FLT_MAX and 2^128 lies about 3.402823568e38, and from there on a value
    // rounds to infinity. 340282357e30 is just above it and overflows, while 340282356e30, checked
    // below, is just under it and rounds to FLT_MAX. 1e400 is beyond double as well.
    const Case cases[] = {{"1e39", 4}, {"-1e39x", 5}, {"1e400", 5}, {"340282357e30", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const BoundReading bound = read_bound_text(c.text);
        EXPECT_TRUE(bound.overflows);
        EXPECT_EQ(bound.length, c.length);
    }
    // FLT_MAX and the largest text below the rounding threshold stay finite.
    EXPECT_FALSE(read_bound_text("3.4028235e38").overflows);
    EXPECT_FALSE(read_bound_text("340282356e30").overflows);
}

}  // namespace
}  // namespace nubo
