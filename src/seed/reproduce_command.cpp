#include "seed/reproduce_command.hpp"

#include <cassert>

#include "generator/format_number.hpp"
#include "nubo/records.hpp"
#include "platform/newline.hpp"

namespace nubo {
namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;

// Floor division: a reading before 1970 still falls on the day it belongs to.
constexpr std::int64_t floor_divide(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

struct CivilDate {
    std::int64_t year;
    int month;  // 1 to 12
    int day;    // 1 to 31
};

// Returns the Gregorian date of days since 1970-01-01. Years are counted
// from March, so that the leap day ends a year: a 400-year era then holds
// 146097 days, and the day of a March-based year fixes the month by the
// line (5 * day + 2) / 153, 153 being the days of March to July.
CivilDate civil_from_days(std::int64_t days) {
    const std::int64_t shifted = days + 719468;  // days from 0000-03-01
    const std::int64_t era = floor_divide(shifted, 146097);
    const std::int64_t day_of_era = shifted - era * 146097;                                        // 0 to 146096
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;        // 0 to 399
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // 0 to 365
    const std::int64_t month_index = (5 * day_of_year + 2) / 153;                                 // 0 (March) to 11
    const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    const int month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Writes value, 0 <= value < 10^width, with width digits, leading zeros included.
char* put_digits(char* out, std::int64_t value, int width) {
    format_digits(static_cast<std::uint64_t>(value), width, out);
    return out + width;
}

// The characters a word may hold and still need no quotes in any POSIX
// shell: no blank, quote, glob, redirection, expansion or separator among
// them. "=" is left out, as a first word with it would be an assignment.
bool is_plain_word_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '+': case '-': case '.': case ',': case '_': case '/': case ':': case '@': case '%':
            return true;
        default:
            return false;
    }
}

// Appends " ARGUMENT" for each of nubo's fifteen arguments.
void put_arguments(OutputStream& out, const char* const* arguments) {
    for (std::size_t i = 0; i < 1 + 2 * QUANTITY_COUNT; ++i) {
        put_output(out, " ");
        put_shell_word(out, arguments[i]);
    }
}

}  // namespace

std::size_t write_utc_text(std::int64_t seconds, char* out) {
    assert(seconds >= -62167219200 && seconds <= 253402300799);
    const std::int64_t days = floor_divide(seconds, SECONDS_PER_DAY);
    const std::int64_t second_of_day = seconds - days * SECONDS_PER_DAY;
    const CivilDate date = civil_from_days(days);
    char* at = put_digits(out, date.year, 4);
    *at++ = '-';
    at = put_digits(at, date.month, 2);
    *at++ = '-';
    at = put_digits(at, date.day, 2);
    *at++ = ' ';
    at = put_digits(at, second_of_day / 3600, 2);
    *at++ = ':';
    at = put_digits(at, second_of_day / 60 % 60, 2);
    *at++ = ':';
    at = put_digits(at, second_of_day % 60, 2);
    assert(static_cast<std::size_t>(at - out) == UTC_TEXT_CHARS);
    return UTC_TEXT_CHARS;
}

void put_integer(OutputStream& out, std::int64_t value) {
    char digits[MAX_INTEGER_CHARS];
    put_output(out, std::string_view(digits, format_integer(value, digits)));
}

void put_shell_word(OutputStream& out, std::string_view word) {
    bool plain = !word.empty();
    for (char c : word) plain = plain && is_plain_word_char(c);
    if (plain) {
        put_output(out, word);
    } else {
        put_quoted_word(out, word);
    }
}

void put_quoted_word(OutputStream& out, std::string_view word) {
    // Inside single quotes every byte but ' stands for itself, newlines and
    // backslashes included; a ' ends the quotes, is given escaped, and
    // opens them again.
    put_output(out, "'");
    for (std::size_t quote = word.find('\''); quote != std::string_view::npos; quote = word.find('\'')) {
        put_output(out, word.substr(0, quote));
        put_output(out, "'\\''");
        word.remove_prefix(quote + 1);
    }
    put_output(out, word);
    put_output(out, "'");
}

void put_shown_text(OutputStream& out, std::string_view text, bool quoted) {
    char shown[SHOWN_CHARS];
    const std::size_t length = text.size() < SHOWN_CHARS ? text.size() : SHOWN_CHARS;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        shown[i] = c < 0x20 || c == 0x7f ? '?' : text[i];
    }
    const std::string_view word(shown, length);
    if (quoted) {
        put_quoted_word(out, word);
    } else {
        put_shell_word(out, word);
    }
    if (length < text.size()) put_output(out, "...");
}

void put_seed_line(OutputStream& out, std::uint16_t seed, const char* const* arguments) {
    const std::int64_t reading = reading_of_seed(seed);
    char date[UTC_TEXT_CHARS];
    write_utc_text(reading, date);
    put_integer(out, seed);
    put_output(out, " ");
    put_integer(out, reading);
    put_output(out, " TZ=UTC faketime -f '");
    put_output(out, std::string_view(date, UTC_TEXT_CHARS));
    put_output(out, "' nubo");
    put_arguments(out, arguments);
    // After a shell's comment sign, so that pasting the line from the
    // command on still runs faketime alone.
    put_output(out, " # nubo-seed table ");
    put_integer(out, seed);
    put_arguments(out, arguments);
    put_output(out, NEWLINE);
}

}  // namespace nubo
