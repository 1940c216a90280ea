/* The generator as a plain C program would write it, printf and all, linked
   the default way: the yardstick for nubo's start-up. Same draw, same
   columns; bounds go through strtod, so only tables of plain bounds match
   nubo's (the benchmark checks its workload). */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
    static const char* const formats[7] = {"%.2f \t", " %.2f \t", " %.2f \t", " %.2f \t", " %.2f \t", " %.2f \t", " %e \t4"};
    if (argc != 16) return 2;
    float lo[7], hi[7];
    for (int q = 0; q < 7; ++q) lo[q] = (float)strtod(argv[2 + 2 * q], 0), hi[q] = (float)strtod(argv[3 + 2 * q], 0);
    unsigned state = (unsigned)time(0) & 0xFFFFu;
    for (long i = atol(argv[1]); i > 0; --i) {
        for (int q = 0; q < 7; ++q) {
            state = state * 22695477u + 1u;
            long double u = (((long double)hi[q] - lo[q]) * 100 + 1) * ((state >> 16) & 0x7FFF) / 32768.0L;
            printf(formats[q], (double)((short)(long long)u / 100.0L + lo[q]));
        }
        putchar('\n');
    }
    return 0;
}
