#include "seed/seed_command.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "front/command_line.hpp"
#include "front/read_number.hpp"
#include "nubo/exit_status.hpp"
#include "platform/newline.hpp"
#include "platform/read.hpp"
#include "platform/write.hpp"
#include "run/carry_out.hpp"
#include "seed/line_reader.hpp"
#include "seed/reproduce_command.hpp"
#include "seed/seed_positions.hpp"
#include "seed/seed_search.hpp"
#include "stream/output_stream.hpp"

namespace nubo {
namespace {

static_assert(SEED_ARGUMENT_VECTOR_SIZE == ARGUMENT_VECTOR_SIZE + 2);

// Position of nubo's first argument, NOBJ, in nubo-seed's argument vector;
// read_request is handed the vector from the entry before it, so that its
// argv[1] is NOBJ as in nubo's.
constexpr int NUBO_ARGUMENTS = 3;

constexpr int exit_code(SeedStatus status) { return static_cast<int>(status); }
constexpr int exit_code(SeedExitStatus status) { return static_cast<int>(status); }

// Large records live in static storage, not on a stack a limit may have
// made small: the search holds all 65536 seeds.
SeedSearch search;
GroupScratch scratch;
LineReader reader;
SeedsApart apart;
OutputStream out;

// One diagnostic line on standard error, put together here and written at once.
OutputStream message;

void say(std::string_view text) { put_output(message, text); }

void say(std::int64_t number) {
    char digits[20];
    const std::to_chars_result result = std::to_chars(std::begin(digits), std::end(digits), number);
    say(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// "1 line", "2 lines".
void say_count(std::int64_t number, std::string_view one, std::string_view many) {
    say(number);
    say(" ");
    say(number == 1 ? one : many);
}

// The longest piece of a user's text repeated in a message.
constexpr std::size_t SHOWN_CHARS = 200;

// Repeats a user's text quoted as a shell would read it, control
// characters shown as '?' so that they cannot act on the terminal, and cut
// short after SHOWN_CHARS bytes.
void say_text(std::string_view text) {
    char shown[SHOWN_CHARS];
    const std::size_t length = text.size() < SHOWN_CHARS ? text.size() : SHOWN_CHARS;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        shown[i] = c < 0x20 || c == 0x7f ? '?' : text[i];
    }
    put_shell_word(message, std::string_view(shown, length));
    if (length < text.size()) say("...");
}

void say_file(std::string_view name) {
    if (name == "-") {
        say("standard input");
    } else {
        say_text(name);
    }
}

// Ends the message with a newline and writes it to standard error.
void send_message() {
    say(NEWLINE);
    flush_output(message);
}

void start_message() {
    message.fd = ERROR_FD;
    message.length = 0;
    say("nubo-seed: ");
}

// The write error's reason in English, as nubo gives it.
void say_write_error(int error) {
    char room[MAX_WRITE_ERROR_REASON];
    say("write error: ");
    say(write_error_reason(error, room));
}

// Writes the usage text, each line ended as this system ends lines.
int print_usage_text() {
    out.fd = OUTPUT_FD;
    for (std::string_view text = SEED_USAGE_TEXT; !text.empty();) {
        const std::size_t end = text.find('\n');
        put_output(out, text.substr(0, end));
        put_output(out, NEWLINE);
        text.remove_prefix(end + 1);
    }
    if (flush_output(out)) return exit_code(SeedStatus::success);
    start_message();
    say_write_error(out.error);
    send_message();
    return exit_code(SeedStatus::write_error);
}

// Returns the seed that text spells, decimal digits only, or -1 when it is
// no whole number from 0 to 65535.
std::int32_t read_seed(std::string_view text) {
    if (text.empty()) return -1;
    std::int32_t seed = 0;
    for (char c : text) {
        if (static_cast<unsigned>(c - '0') >= 10) return -1;
        seed = seed * 10 + (c - '0');
        if (seed >= static_cast<std::int32_t>(SEED_COUNT)) return -1;
    }
    return seed;
}

int run_table(const char* const* argv) {
    const std::int32_t seed = read_seed(argv[2]);
    if (seed < 0) {
        start_message();
        say("SEED must be a whole number from 0 to 65535, not ");
        say_text(argv[2]);
        send_message();
        return exit_code(SeedStatus::bad_input);
    }
    const RunRequest request = read_request(argv + NUBO_ARGUMENTS - 1);
    // From here on nubo's own run, its reports and statuses included.
    return static_cast<int>(report_outcome(write_seeded_cluster(request, static_cast<std::uint16_t>(seed))));
}

// Says why the search ended with no seed at line `line` of file, which
// left_before seeds had reached.
void explain_no_seed(std::string_view file, const RunRequest& request, std::int64_t line, std::size_t left_before,
                     bool too_long) {
    start_message();
    if (line > request.count) {
        if (request.count <= 0) {
            say("with NOBJ 0 or below nubo writes no line at all, and ");
            say_file(file);
            say(" has lines");
        } else {
            say_file(file);
            say(" has more lines than a table of ");
            say_count(request.count, "object", "objects");
        }
    } else if (!search.drawable) {
        say("with a bound that is infinite or not a number nubo writes no whole line: its first draw ends the run "
            "with \"Floating point error: Domain.\"");
    } else if (too_long) {
        say("line ");
        say(line);
        say(" of ");
        say_file(file);
        say(" is longer than any line of a table");
    } else if (line == 1) {
        say("no seed's table with these arguments begins with line 1 of ");
        say_file(file);
        say(" (is it a header, or were the arguments others?)");
    } else {
        say_count(static_cast<std::int64_t>(left_before), "seed writes", "seeds write");
        say(line == 2 ? " line 1 of " : " the first ");
        if (line > 2) {
            say(line - 1);
            say(" lines of ");
        }
        say_file(file);
        say(", but none line ");
        say(line);
    }
    send_message();
}

// Says, for several seeds that write all `lines` lines of file, how many
// lines of the table would tell them apart.
void explain_several(std::string_view file, std::int64_t lines, const Separation& separation) {
    start_message();
    say_count(static_cast<std::int64_t>(search.candidates), "seed writes", "seeds write");
    say(lines == 1 ? " the line of " : " the ");
    if (lines > 1) {
        say(lines);
        say(" lines of ");
    }
    say_file(file);
    say("; ");
    switch (separation.kind) {
        case Separation::Kind::told_apart:
            say("the first ");
            say_count(separation.lines, "line", "lines");
            say(" of their tables tell them apart");
            break;
        case Separation::Kind::same_table:
            say("with these arguments every seed writes the same table");
            break;
        case Separation::Kind::whole_table:
            say("some of them write the same table, all ");
            say_count(separation.lines, "line", "lines");
            break;
        case Separation::Kind::beyond_lookahead:
            say("the first ");
            say_count(separation.lines, "line", "lines");
            say(" of their tables do not tell them all apart yet");
            break;
    }
    send_message();
}

int run_of(const char* const* argv) {
    const std::string_view file = argv[2];
    const RunRequest request = read_request(argv + NUBO_ARGUMENTS - 1);
    int error = 0;
    reader.fd = file == "-" ? INPUT_FD : open_for_reading(argv[2], error);
    if (reader.fd < 0) {
        start_message();
        say("cannot open ");
        say_file(file);
        say(": ");
        say(std::strerror(error));
        send_message();
        return exit_code(SeedStatus::bad_input);
    }

    start_search(search, request);
    std::int64_t whole_lines = 0;
    bool cut_short = false;
    for (Line line = read_line(reader); line.kind != LineKind::none; line = read_line(reader)) {
        if (line.kind == LineKind::cut_short) {
            cut_short = true;  // only whole lines count
            continue;
        }
        ++whole_lines;
        const std::size_t left_before = search.candidates;
        if (line.too_long) {
            ++search.lines;
            search.candidates = 0;
        } else {
            match_line(search, line.text);
        }
        if (search.candidates == 0) {
            explain_no_seed(file, request, whole_lines, left_before, line.too_long);
            return exit_code(SeedStatus::no_seed);
        }
    }
    if (reader.error != 0) {
        start_message();
        say("cannot read ");
        say_file(file);
        say(": ");
        say(std::strerror(reader.error));
        send_message();
        return exit_code(SeedStatus::bad_input);
    }
    if (whole_lines == 0) {
        start_message();
        say_file(file);
        say(cut_short ? " has no whole line (its only line has no line end), " : " is empty, ");
        say("so every seed's table begins with it: nothing to tell the seeds apart by");
        send_message();
        return exit_code(SeedStatus::bad_input);
    }

    out.fd = OUTPUT_FD;
    for (std::size_t i = 0; i < search.candidates && out.error == 0; ++i)
        put_seed_line(out, search.candidate[i].seed, argv + NUBO_ARGUMENTS);
    if (!flush_output(out)) {
        start_message();
        say_write_error(out.error);
        send_message();
        return exit_code(SeedStatus::write_error);
    }
    if (search.candidates > 1) explain_several(file, whole_lines, lines_to_tell_apart(search, scratch));
    return exit_code(SeedStatus::success);
}

// Entries of the argument vectors of apart (K NOBJ) and overlap (S T NOBJ).
constexpr int APART_ARGUMENT_VECTOR_SIZE = 4;
constexpr int OVERLAP_ARGUMENT_VECTOR_SIZE = 5;

// Returns the count that text spells, decimal digits only, counting any
// beyond SEED_COUNT + 1 as that; -1 when text is no whole number.
std::int64_t read_seed_count(std::string_view text) {
    if (text.empty()) return -1;
    std::int64_t count = 0;
    for (char c : text) {
        if (static_cast<unsigned>(c - '0') >= 10) return -1;
        count = std::min<std::int64_t>(count * 10 + (c - '0'), static_cast<std::int64_t>(SEED_COUNT) + 1);
    }
    return count;
}

// Reports that the seed `name` is text, no seed; returns the status for it.
int bad_seed(std::string_view name, std::string_view text) {
    start_message();
    say(name);
    say(" must be a whole number from 0 to 65535, not ");
    say_text(text);
    send_message();
    return exit_code(SeedExitStatus::bad_arguments);
}

// Flushes the answer and returns success, or reports the write error and
// returns its status.
int flushed_or_write_error() {
    if (flush_output(out)) return exit_code(SeedExitStatus::success);
    start_message();
    say_write_error(out.error);
    send_message();
    return exit_code(SeedExitStatus::write_error);
}

// Writes number in decimal digits.
void put_number(OutputStream& stream, std::int64_t number) {
    char digits[20];
    const std::to_chars_result result = std::to_chars(std::begin(digits), std::end(digits), number);
    put_output(stream, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

int run_apart(const char* const* argv) {
    const std::int64_t wanted = read_seed_count(argv[2]);
    if (wanted < 1) {
        start_message();
        say("K must be a whole number from 1 up, not ");
        say_text(argv[2]);
        send_message();
        return exit_code(SeedExitStatus::bad_arguments);
    }
    const std::int64_t count = read_count(argv[3]);
    find_seeds_apart(apart, count);
    if (wanted > static_cast<std::int64_t>(apart.count)) {
        start_message();
        say("at most ");
        say(static_cast<std::int64_t>(apart.count));
        say(apart.count == 1 ? " seed has" : " seeds have");
        say(" tables of ");
        say_count(count, "object", "objects");
        say(" that pairwise share no draw, not ");
        say_text(argv[2]);
        send_message();
        return exit_code(SeedExitStatus::answer_no);
    }
    out.fd = OUTPUT_FD;
    for (std::int64_t i = 0; i < wanted && out.error == 0; ++i) {
        const std::uint16_t seed = apart.seed[i];
        put_number(out, seed);
        put_output(out, " ");
        put_number(out, apart.positions.position[seed]);
        put_output(out, NEWLINE);
    }
    return flushed_or_write_error();
}

// " from line L, value V on" for draw `from` (0 up): its line and its
// place in the line, each counted from 1.
void put_draw_place(std::int64_t from) {
    put_output(out, " from line ");
    put_number(out, from / DRAWS_PER_OBJECT + 1);
    put_output(out, ", value ");
    put_number(out, from % DRAWS_PER_OBJECT + 1);
    put_output(out, " on");
}

// "seed T's table is seed S's from line L, value V on".
void put_begins_inside(std::int32_t inner, std::int32_t outer, std::int64_t from) {
    put_output(out, "seed ");
    put_number(out, inner);
    put_output(out, "'s table is seed ");
    put_number(out, outer);
    put_output(out, "'s");
    put_draw_place(from);
}

int run_overlap(const char* const* argv) {
    const std::int32_t first = read_seed(argv[2]);
    if (first < 0) return bad_seed("S", argv[2]);
    const std::int32_t second = read_seed(argv[3]);
    if (second < 0) return bad_seed("T", argv[3]);
    const std::int64_t draws = table_draws(read_count(argv[4]));
    const TableOverlap overlap = table_overlap(cycle_position(static_cast<std::uint32_t>(first)),
                                               cycle_position(static_cast<std::uint32_t>(second)), draws);
    out.fd = OUTPUT_FD;
    put_number(out, overlap.shared);
    put_output(out, " of ");
    put_number(out, draws);
    put_output(out, draws == 1 ? " draw shared" : " draws shared");
    const char* joint = ": ";
    if (overlap.later_from >= 0) {
        put_output(out, joint);
        put_begins_inside(second, first, overlap.later_from);
        joint = ", and ";
    }
    if (overlap.earlier_from >= 0) {
        put_output(out, joint);
        put_begins_inside(first, second, overlap.earlier_from);
    }
    put_output(out, NEWLINE);
    const int written = flushed_or_write_error();
    if (written != exit_code(SeedExitStatus::success)) return written;
    return exit_code(overlap.shared > 0 ? SeedExitStatus::answer_no : SeedExitStatus::success);
}

}  // namespace

int run_seed_command(int argc, const char* const* argv) {
    if (argc == SEED_ARGUMENT_VECTOR_SIZE) {
        const std::string_view command = argv[1];
        if (command == "table") return run_table(argv);
        if (command == "of") return run_of(argv);
    }
    if (argc == APART_ARGUMENT_VECTOR_SIZE && std::string_view(argv[1]) == "apart") return run_apart(argv);
    if (argc == OVERLAP_ARGUMENT_VECTOR_SIZE && std::string_view(argv[1]) == "overlap") return run_overlap(argv);
    return print_usage_text();
}

}  // namespace nubo
