#include "seed/seed_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "generator/draw.hpp"
#include "generator/object_lines.hpp"
#include "generator/random_source.hpp"

namespace nubo {
namespace {

// A column's value never decreases, or never increases, as the output r
// grows: every step of the draw from r to the value rounds monotonically,
// and so does the decimal text of the value (zero is always +0, so no
// "-0.00" lies between two "0.00"). The text is therefore the same for
// every output exactly when the two extreme outputs give the same text.
ConstantColumn constant_column(std::size_t q, QuantityRange range) {
    ConstantColumn column{};
    char last[MAX_COLUMN_CHARS];
    column.length = write_column(q, draw_from_output(0, range), column.text);
    const std::size_t last_length =
        write_column(q, draw_from_output(static_cast<int>(RANDOM_OUTPUTS - 1), range), last);
    column.constant = last_length == column.length && std::memcmp(last, column.text, column.length) == 0;
    return column;
}

// Returns whether the line drawn from state is text; advances state over
// the draws made, which are all seven when it is.
bool draws_line(const SeedSearch& search, std::uint32_t& state, std::string_view text) {
    RandomSource source{state};
    std::size_t at = 0;
    char drawn[MAX_COLUMN_CHARS];
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        const int r = next_random(source);
        const ConstantColumn& column = search.columns[q];
        const char* piece = column.text;
        std::size_t length = column.length;
        if (!column.constant) {
            length = write_column(q, draw_from_output(r, search.request.ranges[q]), drawn);
            piece = drawn;
        }
        if (text.size() - at < length || std::memcmp(text.data() + at, piece, length) != 0) return false;
        at += length;
    }
    state = source.state;
    return at == text.size();
}

// FNV-1a, 64 bits: a key that sets lines apart; equal keys are compared
// again text for text.
std::uint64_t text_key(const char* text, std::size_t length) {
    std::uint64_t key = 14695981039346656037ULL;
    for (std::size_t i = 0; i < length; ++i) {
        key ^= static_cast<unsigned char>(text[i]);
        key *= 1099511628211ULL;
    }
    return key;
}

// Writes the line drawn from state at out and returns its length.
std::size_t line_from(const RunRequest& request, std::uint32_t state, char* out) {
    RandomSource source{state};
    return static_cast<std::size_t>(write_drawn_lines(request, source, 1, out) - out);
}

// Returns the end of the group that begins at entry begin, of the n entries.
std::size_t group_end(const GroupScratch& scratch, std::size_t begin, std::size_t n) {
    std::size_t end = begin + 1;
    while (end < n && !scratch.first[end]) ++end;
    return end;
}

// Splits the group entry[begin .. end) of candidates with the same lines so
// far by their next line, drawing it from each one's state. Returns the
// lines drawn.
std::int64_t split_group(const RunRequest& request, GroupScratch& scratch, std::size_t begin, std::size_t end) {
    char line[MAX_LINE_CHARS];
    char other[MAX_LINE_CHARS];
    std::int64_t drawn = 0;
    for (std::size_t i = begin; i < end; ++i) {
        GroupEntry& entry = scratch.entry[i];
        RandomSource source{entry.state};
        entry.before = entry.state;
        const std::size_t length = static_cast<std::size_t>(write_drawn_lines(request, source, 1, line) - line);
        entry.key = text_key(line, length);
        entry.state = source.state;
    }
    drawn += static_cast<std::int64_t>(end - begin);
    std::sort(scratch.entry + begin, scratch.entry + end,
              [](const GroupEntry& a, const GroupEntry& b) { return a.key < b.key; });
    // Within a run of equal keys, the entries with the first one's text
    // are gathered behind it, and the rest form runs of their own.
    for (std::size_t run = begin; run < end;) {
        std::size_t run_end = run + 1;
        while (run_end < end && scratch.entry[run_end].key == scratch.entry[run].key) ++run_end;
        for (std::size_t i = run; i < run_end;) {
            scratch.first[i] = true;
            const std::size_t length = line_from(request, scratch.entry[i].before, line);
            std::size_t same = i + 1;
            for (std::size_t k = i + 1; k < run_end; ++k) {
                const std::size_t other_length = line_from(request, scratch.entry[k].before, other);
                if (other_length == length && std::memcmp(line, other, length) == 0)
                    std::swap(scratch.entry[same++], scratch.entry[k]);
            }
            drawn += static_cast<std::int64_t>(same - i);
            i = same;
        }
        run = run_end;
    }
    return drawn;
}

}  // namespace

void start_search(SeedSearch& search, const RunRequest& request) {
    search.request = request;
    search.drawable = true;
    for (const QuantityRange& range : request.ranges) search.drawable = search.drawable && is_finite_range(range);
    search.all_constant = search.drawable;
    for (std::size_t q = 0; q < QUANTITY_COUNT; ++q) {
        search.columns[q] = search.drawable ? constant_column(q, request.ranges[q]) : ConstantColumn{};
        search.all_constant = search.all_constant && search.columns[q].constant;
    }
    search.lines = 0;
    search.candidates = SEED_COUNT;
    for (std::size_t s = 0; s < SEED_COUNT; ++s) {
        const auto seed = static_cast<std::uint16_t>(s);
        search.candidate[s] = {seed_random(seed).state, seed};
    }
}

std::size_t match_line(SeedSearch& search, std::string_view text) {
    const bool within_table = search.lines < search.request.count;
    ++search.lines;
    if (!search.drawable || !within_table) {
        search.candidates = 0;
        return 0;
    }
    if (search.all_constant) {
        // Every seed draws the same line, whatever its state.
        std::uint32_t state = 0;
        if (!draws_line(search, state, text)) search.candidates = 0;
        return search.candidates;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < search.candidates; ++i) {
        Candidate candidate = search.candidate[i];
        if (draws_line(search, candidate.state, text)) search.candidate[kept++] = candidate;
    }
    search.candidates = kept;
    return kept;
}

Separation lines_to_tell_apart(const SeedSearch& search, GroupScratch& scratch) {
    if (search.candidates <= 1) return {Separation::Kind::told_apart, search.lines};
    if (search.all_constant) return {Separation::Kind::same_table, search.lines};
    for (std::size_t i = 0; i < search.candidates; ++i) {
        scratch.entry[i] = {0, search.candidate[i].state, search.candidate[i].state};
        scratch.first[i] = i == 0;
    }
    // Only groups of two or more are kept: a seed told apart from all the
    // others needs no more lines, and the scan of each line covers the rest.
    std::size_t n = search.candidates;
    std::int64_t drawn = 0;
    for (std::int64_t line = search.lines;;) {
        if (n == 0) return {Separation::Kind::told_apart, line};
        if (line >= search.request.count) return {Separation::Kind::whole_table, search.request.count};
        if (drawn >= LOOKAHEAD_BUDGET) return {Separation::Kind::beyond_lookahead, line};
        for (std::size_t begin = 0; begin < n;) {
            const std::size_t end = group_end(scratch, begin, n);
            drawn += split_group(search.request, scratch, begin, end);
            begin = end;
        }
        ++line;
        std::size_t kept = 0;
        for (std::size_t begin = 0; begin < n;) {
            const std::size_t end = group_end(scratch, begin, n);
            if (end - begin > 1) {
                for (std::size_t i = begin; i < end; ++i) {
                    scratch.entry[kept + i - begin] = scratch.entry[i];
                    scratch.first[kept + i - begin] = i == begin;
                }
                kept += end - begin;
            }
            begin = end;
        }
        n = kept;
    }
}

}  // namespace nubo
