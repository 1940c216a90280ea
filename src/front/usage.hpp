// The usage text, shown for any argument count but fifteen, and the one
// way both programs lay out a usage text.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/newline.hpp"

namespace nubo {

// The ten lines, byte for byte, each to be followed by NEWLINE. The program
// is named by the fixed word "nubo", whatever name started it.
inline constexpr std::string_view USAGE_LINES[] = {
    "Generatore pseudo-casuale di cluster",
    "Uso: nubo NOBJ  x0 x1  y0 y1  z0 z1  vx0 vx1  vy0 vy1  vz0 vz1  m0 m1",
    "          NOBJ    = numero oggetti da calcolare",
    "          x0 x1   = intervallo posizioni ammesse su X",
    "          y0 y1   = intervallo posizioni ammesse su Y",
    "          z0 z1   = intervallo posizioni ammesse su Z",
    "          vx0 vx1 = intervallo velocita' ammesse su X",
    "          vy0 vy1 = intervallo velocita' ammesse su Y",
    "          vz0 vz1 = intervallo velocita' ammesse su Z",
    "          m0 m1   = intervallo masse",
};

namespace usage_detail {

template <const auto& LINES>
constexpr std::size_t text_size() {
    std::size_t size = 0;
    for (std::string_view line : LINES) size += line.size() + NEWLINE.size();
    return size;
}

// The lines joined at compile time, so that the text goes out in one write.
template <const auto& LINES>
constexpr std::array<char, text_size<LINES>()> joined_text() {
    std::array<char, text_size<LINES>()> text{};
    std::size_t i = 0;
    for (std::string_view line : LINES)
        for (std::string_view part : {line, NEWLINE})
            for (char c : part) text[i++] = c;
    return text;
}

template <const auto& LINES>
inline constexpr std::array<char, text_size<LINES>()> TEXT = joined_text<LINES>();

}  // namespace usage_detail

// A usage text given as an array of its lines: the lines joined, every one
// ended by NEWLINE. Both programs' usage texts are made this way.
template <const auto& LINES>
inline constexpr std::string_view JOINED_LINES{usage_detail::TEXT<LINES>.data(), usage_detail::TEXT<LINES>.size()};

// The whole usage text, every line ended by NEWLINE.
inline constexpr std::string_view USAGE_TEXT = JOINED_LINES<USAGE_LINES>;

// Writes text to standard output in one write. Returns 0, or the system's
// code for the write that failed (see write_all).
int print_text(std::string_view text);

// Writes the usage text to standard output; print_text's result.
int print_usage();

}  // namespace nubo
