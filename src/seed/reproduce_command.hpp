// What nubo-seed prints for a seed: a clock reading with that seed, its date
// in UTC and the faketime command line that makes nubo write the table again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stream/output_stream.hpp"

namespace nubo {

// 65536 * 20000 s, 2011-07-15 08:53:20 UTC: a clock reading with seed 0, so
// that seed s is the reading SEED_ZERO_READING + s. It is what the README's
// recipe and the tests freeze the clock at, and any reading in the following
// 65536 seconds is a date that every faketime and every time_t can hold.
inline constexpr std::int64_t SEED_ZERO_READING = 1310720000;

// Returns the clock reading SEED_ZERO_READING + seed, whose low 16 bits are seed.
constexpr std::int64_t reading_of_seed(std::uint16_t seed) { return SEED_ZERO_READING + seed; }

// "YYYY-MM-DD HH:MM:SS": the form faketime's -f takes an absolute time in.
inline constexpr std::size_t UTC_TEXT_CHARS = 19;

// Writes the date and time in UTC of seconds since 1970-01-01 00:00:00 UTC
// as "YYYY-MM-DD HH:MM:SS" to out and returns UTC_TEXT_CHARS; requires a
// year from 0 to 9999 (-62167219200 <= seconds <= 253402300799). The
// proleptic Gregorian calendar with no leap seconds, as time_t counts.
std::size_t write_utc_text(std::int64_t seconds, char* out);

// Appends value in decimal digits, as format_integer writes it.
void put_integer(OutputStream& out, std::int64_t value);

// Appends word to out so that a POSIX shell reads it back as exactly that
// one word: as it is when it holds only characters no shell treats
// specially, else in single quotes, each ' in it written '\''. The empty
// word is ''.
void put_shell_word(OutputStream& out, std::string_view word);

// Appends word to out in single quotes, each ' in it written '\'', so that
// a POSIX shell reads it back as exactly that one word.
void put_quoted_word(OutputStream& out, std::string_view word);

// The longest piece of a user's text repeated in a message or a report.
inline constexpr std::size_t SHOWN_CHARS = 200;

// Appends a user's text as put_shell_word writes it, or always in quotes
// as put_quoted_word does, its control characters shown as '?' so that
// they cannot act on the terminal, and cut short after SHOWN_CHARS bytes
// with "..." after it.
void put_shown_text(OutputStream& out, std::string_view text, bool quoted);

// Appends the line nubo-seed prints for seed: the seed, the clock reading
// reading_of_seed(seed), the command that reproduces the table,
// TZ=UTC faketime -f 'DATE' nubo ARGUMENTS, then, after a shell comment's
// " # ", the command that writes it without a frozen clock, nubo-seed table
// SEED ARGUMENTS, each of the fifteen arguments as put_shell_word writes it
// in both, then the system's line end (NEWLINE).
void put_seed_line(OutputStream& out, std::uint16_t seed, const char* const* arguments);

}  // namespace nubo
