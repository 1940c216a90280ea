// The usage text, shown for any argument count but fifteen.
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

constexpr std::size_t text_size() {
    std::size_t size = 0;
    for (std::string_view line : USAGE_LINES) size += line.size() + NEWLINE.size();
    return size;
}

// The lines joined at compile time, so that the text goes out in one write.
constexpr std::array<char, text_size()> joined_text() {
    std::array<char, text_size()> text{};
    std::size_t i = 0;
    for (std::string_view line : USAGE_LINES)
        for (std::string_view part : {line, NEWLINE})
            for (char c : part) text[i++] = c;
    return text;
}

inline constexpr std::array<char, text_size()> TEXT = joined_text();

}  // namespace usage_detail

// The whole usage text, every line ended by NEWLINE.
inline constexpr std::string_view USAGE_TEXT{usage_detail::TEXT.data(), usage_detail::TEXT.size()};

// Writes the usage text to standard output. Returns 0, or the system's code
// for the write that failed (see write_all).
int print_usage();

}  // namespace nubo
