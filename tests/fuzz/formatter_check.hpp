// What the two formatter targets share: running a formatter into memory of
// exactly its documented size, the checks every text of it must pass, and
// the second double each input checks, the one nearest to a rounding tie.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "exact_decimal.hpp"
#include "fuzz_support.hpp"

namespace nubo::fuzz {

struct FormatterRun {
    std::unique_ptr<char[]> buffer;
    std::string_view text;
    std::string call;  // "name(value)", for the messages
    std::string got;   // the text, quoted
};

// Runs format, called name, on value into heap memory of exactly max bytes:
// ASan reports the first byte written beyond it. Checks the length, and for
// a non-finite value the whole text ("nan", "inf" or "-inf"); returns
// whether value is finite, that is whether there is more to check.
inline bool run_formatter(const char* name, std::size_t (*format)(double, char*), std::size_t max, double value,
                          FormatterRun& run) {
    run.buffer = std::make_unique<char[]>(max);
    const std::size_t length = format(value, run.buffer.get());
    run.call = std::string(name) + "(" + describe(value) + ")";
    if (length > max) fail(run.call + " returned length " + std::to_string(length));
    run.text = std::string_view(run.buffer.get(), length);
    run.got = quoted(run.text);
    if (std::isfinite(value)) return true;
    const std::string_view expected = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    if (run.text != expected) fail(run.call + " wrote " + run.got + " instead of \"" + std::string(expected) + "\"");
    return false;
}

// Checks that a finite value's text, already found in its layout, carries
// the value's sign.
inline void check_sign(const FormatterRun& run, double value) {
    if ((run.text[0] == '-') != std::signbit(value)) fail(run.call + " wrote " + run.got + " with the wrong sign");
}

// Checks value, then the double nearest to the rounding tie next to it at
// the decimal place last_place(value, exact value) gives: random doubles
// almost never come close enough to one.
template <typename Check, typename LastPlace>
void check_with_near_tie(double value, const Check& check, const LastPlace& last_place) {
    check(value);
    if (!std::isfinite(value) || value == 0) return;
    const ExactDecimal exact = exact_decimal(value);
    double near_tie = 0.0;
    if (read_double(tie_near(exact, last_place(value, exact)), &near_tie)) check(near_tie);
}

}  // namespace nubo::fuzz
