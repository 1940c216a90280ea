// The usage text, shown for any argument count but fifteen.
#pragma once

#include <string_view>

namespace nubo {

// The ten lines, byte for byte. The program is named by the fixed word
// "nubo", whatever name started it.
inline constexpr std::string_view USAGE_TEXT =
    "Generatore pseudo-casuale di cluster\n"
    "Uso: nubo NOBJ  x0 x1  y0 y1  z0 z1  vx0 vx1  vy0 vy1  vz0 vz1  m0 m1\n"
    "          NOBJ    = numero oggetti da calcolare\n"
    "          x0 x1   = intervallo posizioni ammesse su X\n"
    "          y0 y1   = intervallo posizioni ammesse su Y\n"
    "          z0 z1   = intervallo posizioni ammesse su Z\n"
    "          vx0 vx1 = intervallo velocita' ammesse su X\n"
    "          vy0 vy1 = intervallo velocita' ammesse su Y\n"
    "          vz0 vz1 = intervallo velocita' ammesse su Z\n"
    "          m0 m1   = intervallo masse\n";

// Writes the usage text to standard output. Returns 0, or the errno of the
// write that failed.
int print_usage();

}  // namespace nubo
