#include "seed/seed_command.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "front/command_line.hpp"
#include "front/read_number.hpp"
#include "front/usage.hpp"
#include "generator/format_number.hpp"
#include "nubo/exit_status.hpp"
#include "platform/memory.hpp"
#include "platform/newline.hpp"
#include "platform/read.hpp"
#include "platform/write.hpp"
#include "run/carry_out.hpp"
#include "seed/line_reader.hpp"
#include "seed/read_command.hpp"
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

inline constexpr std::string_view SEED_USAGE_TEXT = JOINED_LINES<SEED_USAGE_LINES>;

// What a command works in. It is mapped when the command starts, not held
// in static storage: a process whose static storage the system cannot map
// is killed before its first instruction, with no word said, while a
// refused mapping is reported. The search's part holds all 65536 seeds.
struct Streams {
    OutputStream out;
    // One diagnostic line on standard error, put together here and written at once.
    OutputStream message;
};
struct SearchRoom {
    SeedSearch search;
    GroupScratch scratch;
    LineReader reader;
};

Streams* streams = nullptr;

// Maps size bytes for a command; on a refusal, says so and returns nullptr.
void* map_room(std::size_t size) {
    void* room = map_zeroed(size);
    if (room == nullptr) {
        char digits[MAX_INTEGER_CHARS];
        const std::string_view kib(digits, format_integer(static_cast<std::int64_t>((size + 1023) / 1024), digits));
        write_error_line({"nubo-seed: the system refuses the ", kib, " KiB this command works in", NEWLINE});
    }
    return room;
}

// Maps the streams; false, reported, when the system refuses them.
bool map_streams() {
    streams = static_cast<Streams*>(map_room(sizeof(Streams)));
    if (streams == nullptr) return false;
    streams->out.fd = OUTPUT_FD;
    streams->message.fd = ERROR_FD;
    return true;
}

void say(std::string_view text) { put_output(streams->message, text); }

void say(std::int64_t number) { put_integer(streams->message, number); }

// "1 line", "2 lines".
void say_count(std::int64_t number, std::string_view one, std::string_view many) {
    say(number);
    say(" ");
    say(number == 1 ? one : many);
}

// Repeats a user's text as a shell would read it (see put_shown_text).
void say_text(std::string_view text) { put_shown_text(streams->message, text, false); }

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
    flush_output(streams->message);
}

void start_message() {
    streams->message.length = 0;
    say("nubo-seed: ");
}

// The write error's reason in English, as nubo gives it.
void say_write_error(int error) {
    char room[MAX_WRITE_ERROR_REASON];
    say("write error: ");
    say(write_error_reason(error, room));
}

// Writes the usage text, in one write and with no room mapped.
int print_usage_text() {
    const int error = print_text(SEED_USAGE_TEXT);
    if (error == 0) return exit_code(SeedStatus::success);
    char room[MAX_WRITE_ERROR_REASON];
    write_error_line({"nubo-seed: write error: ", write_error_reason(error, room), NEWLINE});
    return exit_code(SeedStatus::write_error);
}

// Flushes out; on a refused write, says so and returns false.
bool flushed(OutputStream& out) {
    if (flush_output(out)) return true;
    start_message();
    say_write_error(out.error);
    send_message();
    return false;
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
        if (!map_streams()) return exit_code(SeedStatus::no_memory);
        start_message();
        say("SEED must be a whole number from 0 to 65535, not ");
        say_text(argv[2]);
        send_message();
        return exit_code(SeedStatus::bad_input);
    }
    const RunRequest request = read_request(argv + NUBO_ARGUMENTS - 1);
    // From here on nubo's own run and reports; an arithmetic error ends the
    // process with nubo's status 3, which is nubo-seed's too.
    const ExitStatus status = report_outcome(write_seeded_cluster(request, static_cast<std::uint16_t>(seed)));
    return exit_code(status == ExitStatus::success ? SeedStatus::success : SeedStatus::write_error);
}

// Shows what nubo does with its fifteen arguments, argv[2 ..].
int run_read(const char* const* argv) {
    if (!map_streams()) return exit_code(SeedStatus::no_memory);
    const ArgumentReport report = put_argument_report(streams->out, argv + 2);
    if (!flushed(streams->out)) return exit_code(SeedStatus::write_error);
    return exit_code(report.table_written ? SeedStatus::success : SeedStatus::answer_no);
}

// The seeds named in a message, at most; more are only counted.
constexpr std::size_t NAMED_SEEDS = 3;

// The seeds still in the running before a line, kept so that a message
// can name them once the line has left none.
struct SeedsBefore {
    std::size_t count;
    std::uint16_t seed[NAMED_SEEDS];
};

SeedsBefore seeds_before(const SeedSearch& search) {
    SeedsBefore before{search.candidates, {}};
    for (std::size_t i = 0; i < search.candidates && i < NAMED_SEEDS; ++i) before.seed[i] = search.candidate[i].seed;
    return before;
}

// "seed 5 writes", "seeds 1, 2 and 3 write", "12 seeds write".
void say_seeds_write(const SeedsBefore& before) {
    if (before.count > NAMED_SEEDS) {
        say_count(static_cast<std::int64_t>(before.count), "seed writes", "seeds write");
        return;
    }
    say(before.count == 1 ? "seed " : "seeds ");
    for (std::size_t i = 0; i < before.count; ++i) {
        if (i > 0) say(i + 1 == before.count ? " and " : ", ");
        say(static_cast<std::int64_t>(before.seed[i]));
    }
    say(before.count == 1 ? " writes" : " write");
}

// Returns whether text holds nothing but spaces and tabs, which no line of
// a table does.
bool is_blank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// Says why the search ended with no seed at line `line` of file, before
// which the seeds `before` were still in the running.
void explain_no_seed(const SeedSearch& search, std::string_view file, std::int64_t line, const SeedsBefore& before,
                     const Line& text) {
    const RunRequest& request = search.request;
    start_message();
    if (!text.too_long && is_blank(text.text)) {
        say("line ");
        say(line);
        say(" of ");
        say_file(file);
        say(" is blank, and nubo writes no blank line");
    } else if (line > request.count) {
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
    } else if (text.too_long) {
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
        say_seeds_write(before);
        say(line == 2 ? " line 1 of " : " the first ");
        if (line > 2) {
            say(line - 1);
            say(" lines of ");
        }
        say_file(file);
        say(before.count == 1 ? ", but not line " : ", but none line ");
        say(line);
    }
    send_message();
}

// Says, for several seeds that write all `lines` lines of file, how many
// lines of the table would tell them apart.
void explain_several(const SeedSearch& search, std::string_view file, std::int64_t lines,
                     const Separation& separation) {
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

// Says that file could not be opened or read, and why.
void explain_unreadable(std::string_view what, std::string_view file, int error) {
    start_message();
    say(what);
    say_file(file);
    say(": ");
    say(std::strerror(error));
    send_message();
}

int run_of(const char* const* argv) {
    const std::string_view file = argv[2];
    const RunRequest request = read_request(argv + NUBO_ARGUMENTS - 1);
    if (!map_streams()) return exit_code(SeedStatus::no_memory);
    auto* room = static_cast<SearchRoom*>(map_room(sizeof(SearchRoom)));
    if (room == nullptr) return exit_code(SeedStatus::no_memory);
    SeedSearch& search = room->search;
    LineReader& reader = room->reader;
    int error = 0;
    reader.fd = file == "-" ? INPUT_FD : open_for_reading(argv[2], error);
    if (reader.fd < 0) {
        explain_unreadable("cannot open ", file, error);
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
        const SeedsBefore before = seeds_before(search);
        if (line.too_long) {
            ++search.lines;
            search.candidates = 0;
        } else {
            match_line(search, line.text);
        }
        if (search.candidates == 0) {
            explain_no_seed(search, file, whole_lines, before, line);
            return exit_code(SeedStatus::answer_no);
        }
    }
    if (reader.error != 0) {
        explain_unreadable("cannot read ", file, reader.error);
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

    OutputStream& out = streams->out;
    for (std::size_t i = 0; i < search.candidates && out.error == 0; ++i)
        put_seed_line(out, search.candidate[i].seed, argv + NUBO_ARGUMENTS);
    if (!flushed(out)) return exit_code(SeedStatus::write_error);
    if (search.candidates > 1)
        explain_several(search, file, whole_lines, lines_to_tell_apart(search, room->scratch));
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
    return exit_code(SeedStatus::bad_input);
}

int run_apart(const char* const* argv) {
    if (!map_streams()) return exit_code(SeedStatus::no_memory);
    const std::int64_t wanted = read_seed_count(argv[2]);
    if (wanted < 1) {
        start_message();
        say("K must be a whole number from 1 up, not ");
        say_text(argv[2]);
        send_message();
        return exit_code(SeedStatus::bad_input);
    }
    const std::int64_t count = read_count(argv[3]);
    auto* room = static_cast<SeedsApart*>(map_room(sizeof(SeedsApart)));
    if (room == nullptr) return exit_code(SeedStatus::no_memory);
    SeedsApart& apart = *room;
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
        return exit_code(SeedStatus::answer_no);
    }
    OutputStream& out = streams->out;
    for (std::int64_t i = 0; i < wanted && out.error == 0; ++i) {
        const std::uint16_t seed = apart.seed[i];
        put_integer(out, seed);
        put_output(out, " ");
        put_integer(out, apart.positions.position[seed]);
        put_output(out, NEWLINE);
    }
    return exit_code(flushed(out) ? SeedStatus::success : SeedStatus::write_error);
}

// " from line L, value V on" for draw `from` (0 up): its line and its
// place in the line, each counted from 1.
void put_draw_place(OutputStream& out, std::int64_t from) {
    put_output(out, " from line ");
    put_integer(out, from / DRAWS_PER_OBJECT + 1);
    put_output(out, ", value ");
    put_integer(out, from % DRAWS_PER_OBJECT + 1);
    put_output(out, " on");
}

// "seed T's table is seed S's from line L, value V on".
void put_begins_inside(OutputStream& out, std::int32_t inner, std::int32_t outer, std::int64_t from) {
    put_output(out, "seed ");
    put_integer(out, inner);
    put_output(out, "'s table is seed ");
    put_integer(out, outer);
    put_output(out, "'s");
    put_draw_place(out, from);
}

int run_overlap(const char* const* argv) {
    if (!map_streams()) return exit_code(SeedStatus::no_memory);
    const std::int32_t first = read_seed(argv[2]);
    if (first < 0) return bad_seed("S", argv[2]);
    const std::int32_t second = read_seed(argv[3]);
    if (second < 0) return bad_seed("T", argv[3]);
    const std::int64_t draws = table_draws(read_count(argv[4]));
    const TableOverlap overlap = table_overlap(cycle_position(static_cast<std::uint32_t>(first)),
                                               cycle_position(static_cast<std::uint32_t>(second)), draws);
    OutputStream& out = streams->out;
    put_integer(out, overlap.shared);
    put_output(out, " of ");
    put_integer(out, draws);
    put_output(out, draws == 1 ? " draw shared" : " draws shared");
    const char* joint = ": ";
    if (overlap.later_from >= 0) {
        put_output(out, joint);
        put_begins_inside(out, second, first, overlap.later_from);
        joint = ", and ";
    }
    if (overlap.earlier_from >= 0) {
        put_output(out, joint);
        put_begins_inside(out, first, second, overlap.earlier_from);
    }
    put_output(out, NEWLINE);
    if (!flushed(out)) return exit_code(SeedStatus::write_error);
    return exit_code(overlap.shared > 0 ? SeedStatus::answer_no : SeedStatus::success);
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
    if (argc == READ_ARGUMENT_VECTOR_SIZE && std::string_view(argv[1]) == "read") return run_read(argv);
    return print_usage_text();
}

}  // namespace nubo
