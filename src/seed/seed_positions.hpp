// Where each seed's table lies on the generator's cycle of outputs: which
// seeds' tables share draws, and sets of seeds whose tables share none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/random_source.hpp"
#include "nubo/records.hpp"
#include "seed/seed_search.hpp"

namespace nubo {

// An output is bits 16 to 30 of the state, and bits 0 to 30 of the next
// state depend on bits 0 to 30 of this one only: the outputs are those of
// the same generator modulo 2^31, whose full period is 2^31. (Its 2^31
// steps add exactly 2^31 to the 32-bit state, so bit 31 alone differs.)
inline constexpr int OUTPUT_PERIOD_BITS = 31;
inline constexpr std::int64_t OUTPUT_PERIOD = std::int64_t{1} << OUTPUT_PERIOD_BITS;
inline constexpr std::uint32_t OUTPUT_STATE_MASK = (std::uint32_t{1} << OUTPUT_PERIOD_BITS) - 1;

// A table's object draws one output per quantity.
inline constexpr std::int64_t DRAWS_PER_OBJECT = static_cast<std::int64_t>(QUANTITY_COUNT);

// Returns the number of steps, 0 to 2^31 - 1, from state 0 to a state that
// equals state in bits 0 to 30: state's position on the cycle of outputs.
// A seed's table draws the outputs at positions p + 1, p + 2, ... of its
// seed's position p.
std::uint32_t cycle_position(std::uint32_t state);

// Returns the draws of a table of count objects, 7 * count: 0 for a count
// of 0 or below, the largest 64-bit value where 7 * count is beyond it.
std::int64_t table_draws(std::int64_t count);

// Every seed's position, and the seeds in ascending order of position.
struct SeedPositions {
    std::uint32_t position[SEED_COUNT];
    std::uint16_t by_position[SEED_COUNT];
    // Room for the sort: position above seed, one key each.
    std::uint64_t key[SEED_COUNT];
};

// Fills positions for all 65536 seeds.
void find_seed_positions(SeedPositions& positions);

// What two seeds' tables of one count share. later_from is the draw (0 up)
// of the first table from which on it holds the second, or -1 when the
// second does not begin inside the first; earlier_from likewise with the
// tables swapped. Tables of more than 2^30 draws can do both.
struct TableOverlap {
    std::int64_t shared;  // draws of either table that the other holds too
    std::int64_t later_from;
    std::int64_t earlier_from;
};

// Returns what tables of `draws` draws starting after positions first and
// second share; requires both below OUTPUT_PERIOD and draws >= 0.
TableOverlap table_overlap(std::uint32_t first, std::uint32_t second, std::int64_t draws);

// Room for points_apart: for each point, how many points follow it (itself
// included) before one that is far enough on.
struct ApartScratch {
    std::uint32_t gap[SEED_COUNT];
};

// Chooses as many of the n points at sorted[0 .. n) on a circle of length
// circle (ascending, distinct, each below circle) as can be chosen with any
// two at least `apart` apart round the circle. Writes the chosen indexes
// into sorted to chosen[0 ..) in ascending order and returns how many they
// are. Requires 1 <= n <= SEED_COUNT and apart >= 0; the same points always
// give the same choice.
std::size_t points_apart(const std::int64_t* sorted, std::size_t n, std::int64_t circle, std::int64_t apart,
                         ApartScratch& scratch, std::uint32_t* chosen);

// Seeds whose tables share no draw, and the room to find them in.
struct SeedsApart {
    SeedPositions positions;
    ApartScratch scratch;
    std::int64_t sorted[SEED_COUNT];
    std::uint32_t chosen[SEED_COUNT];
    std::size_t count;            // seeds found
    std::uint16_t seed[SEED_COUNT];  // seed[0 .. count), ascending
};

// Finds as many seeds as there are whose tables of count objects pairwise
// share no draw (their positions at least table_draws(count) apart round
// the cycle), all 65536 for a count of 0 or below.
void find_seeds_apart(SeedsApart& apart, std::int64_t count);

}  // namespace nubo
