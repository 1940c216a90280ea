#include "seed/seed_positions.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>

namespace nubo {
namespace {

// The maps of 2^b steps, b = 0 to 30.
constexpr std::array<RandomJump, OUTPUT_PERIOD_BITS> power_jumps() {
    std::array<RandomJump, OUTPUT_PERIOD_BITS> jumps{};
    jumps[0] = RandomJump{RANDOM_MULTIPLIER, RANDOM_INCREMENT};
    for (std::size_t b = 1; b < jumps.size(); ++b) jumps[b] = then_jump(jumps[b - 1], jumps[b - 1]);
    return jumps;
}
constexpr std::array<RandomJump, OUTPUT_PERIOD_BITS> POWER_JUMPS = power_jumps();

// After 2^31 steps bits 0 to 30 are back where they were: the outputs'
// period. The state itself needs 2^32, as the full-period multiplier and
// increment promise.
static_assert(then_jump(POWER_JUMPS[30], POWER_JUMPS[30]).multiplier == 1);
static_assert(then_jump(POWER_JUMPS[30], POWER_JUMPS[30]).increment == std::uint32_t{1} << 31);

}  // namespace

// Bits 0 to b - 1 of the state have period 2^b, so 2^b steps keep them; and
// bits 0 to b have period 2^(b + 1), so the same 2^b steps must flip bit b.
// Walking from state 0, bit b of the step count is therefore decided once
// bits 0 to b - 1 agree: take the 2^b steps exactly when bit b still differs.
std::uint32_t cycle_position(std::uint32_t state) {
    std::uint32_t at = 0;
    std::uint32_t steps = 0;
    for (int b = 0; b < OUTPUT_PERIOD_BITS; ++b) {
        // Chosen by a mask, not a branch: the bits of the steps are as good
        // as random, and a mispredicted branch on each of them was most of
        // the time apart takes.
        const std::uint32_t take = 0U - (((at ^ state) >> b) & 1U);
        const std::uint32_t jumped = apply_jump(POWER_JUMPS[static_cast<std::size_t>(b)], at);
        at = (jumped & take) | (at & ~take);
        steps |= take & (std::uint32_t{1} << b);
    }
    assert(((at ^ state) & OUTPUT_STATE_MASK) == 0);
    return steps;
}

std::int64_t table_draws(std::int64_t count) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    if (count <= 0) return 0;
    return count > most / DRAWS_PER_OBJECT ? most : count * DRAWS_PER_OBJECT;
}

void find_seed_positions(SeedPositions& positions) {
    // Sorted as one key each, position above seed, rather than through an
    // index: positions are distinct, so the seed only rides along. The keys
    // live in the caller's record, which nubo-seed maps, not in static
    // storage that an address-space limit would kill the process over
    // before main.
    std::uint64_t* keys = positions.key;
    for (std::size_t seed = 0; seed < SEED_COUNT; ++seed) {
        positions.position[seed] = cycle_position(static_cast<std::uint32_t>(seed));
        keys[seed] = std::uint64_t{positions.position[seed]} << 16 | seed;
    }
    std::sort(keys, keys + SEED_COUNT);
    for (std::size_t i = 0; i < SEED_COUNT; ++i)
        positions.by_position[i] = static_cast<std::uint16_t>(keys[i] & 0xFFFF);
}

// With d the distance from first's position on to second's, the second
// table's draw j is the first's draw d + j: the second begins inside the
// first when d < draws, and the first inside the second when the distance
// back, OUTPUT_PERIOD - d, is below draws.
TableOverlap table_overlap(std::uint32_t first, std::uint32_t second, std::int64_t draws) {
    assert(first < OUTPUT_PERIOD && second < OUTPUT_PERIOD && draws >= 0);
    const std::int64_t on = (std::int64_t{second} - std::int64_t{first} + OUTPUT_PERIOD) % OUTPUT_PERIOD;
    const std::int64_t back = on == 0 ? 0 : OUTPUT_PERIOD - on;
    TableOverlap overlap{0, -1, -1};
    if (on < draws) overlap.later_from = on;
    if (on != 0 && back < draws) overlap.earlier_from = back;
    if (draws >= OUTPUT_PERIOD) {
        overlap.shared = draws;  // every draw of the cycle is in both
    } else {
        if (overlap.later_from >= 0) overlap.shared += draws - on;
        if (overlap.earlier_from >= 0) overlap.shared += draws - back;
    }
    return overlap;
}

namespace {

// The points of points_apart, the circle unrolled twice: index n + i is
// point i one round on.
struct Unrolled {
    const std::int64_t* sorted;
    std::size_t n;
    std::int64_t circle;

    std::int64_t at(std::size_t j) const {
        return sorted[j % n] + static_cast<std::int64_t>(j / n) * circle;
    }
};

// Returns how many points the greedy walk from point start takes: start,
// then each time the first point at least apart on from the last taken,
// while it stays at least apart short of start's next round. Writes their
// indexes to taken[0 ..) unless taken is null.
std::size_t greedy_from(const Unrolled& points, const ApartScratch& scratch, std::int64_t apart, std::size_t start,
                        std::uint32_t* taken) {
    const std::int64_t last_allowed = points.at(start) + points.circle - apart;
    std::size_t count = 0;
    std::size_t at = start;
    for (;;) {
        if (taken != nullptr) taken[count] = static_cast<std::uint32_t>(at % points.n);
        ++count;
        const std::size_t next = at + scratch.gap[at % points.n];
        if (next >= start + points.n || points.at(next) > last_allowed) return count;
        at = next;
    }
}

}  // namespace

// Why this choice is as large as any (call the size of the best choice OPT):
//
// 1. Among the choices that contain a point s, the greedy walk from s is
//    largest. The rest of such a choice lies on the line from s + apart to
//    s + circle - apart, and on a line taking the first point that fits,
//    again and again, is optimal: swapping a choice's first point for the
//    greedy's, which is no later, keeps it valid, and so on point by point.
// 2. Let the walk from any point s take m points g_1 = s, ..., g_m. The
//    arcs [g_i, g_i+1) hold at most one point of any valid choice, for
//    every point of such an arc but g_i lies less than apart after g_i. The
//    last arc, from g_m round to s, holds at most two: the walk stopped, so
//    no point lies from g_m + apart to s + circle - apart, and each of the
//    two stretches left is shorter than apart. So OPT <= m + 1, and a
//    choice of m + 1 points has a point in every arc, the first one
//    [s, g_2) included (with m = 1, that arc is all but the last stretch,
//    which holds at most one of the two points).
// 3. Hence OPT is the larger of m and the best walk from a point of the
//    first arc. Starting at the point s whose first arc holds the fewest
//    points, c, the m - 1 whole arcs each hold at least c points, so
//    (m - 1) * c <= n, and the c walks of at most m + 1 points each cost
//    O(n) together.
std::size_t points_apart(const std::int64_t* sorted, std::size_t n, std::int64_t circle, std::int64_t apart,
                         ApartScratch& scratch, std::uint32_t* chosen) {
    assert(n >= 1 && n <= SEED_COUNT && apart >= 0);
    const Unrolled points{sorted, n, circle};

    // Two pointers: the first point at least apart on from point i, at most
    // a round later, never moves back as i moves on.
    std::size_t far = 1;
    for (std::size_t i = 0; i < n; ++i) {
        far = std::max(far, i + 1);
        while (far < i + n && points.at(far) - points.at(i) < apart) ++far;
        scratch.gap[i] = static_cast<std::uint32_t>(far - i);
    }

    std::size_t first = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (scratch.gap[i] < scratch.gap[first]) first = i;

    std::size_t best_start = first;
    const std::size_t walked = greedy_from(points, scratch, apart, first, nullptr);
    std::size_t best = walked;
    for (std::size_t i = first + 1; i < first + scratch.gap[first] && best == walked; ++i) {
        const std::size_t count = greedy_from(points, scratch, apart, i % n, nullptr);
        if (count > best) {
            best = count;
            best_start = i % n;
        }
    }
    const std::size_t taken = greedy_from(points, scratch, apart, best_start, chosen);
    std::sort(chosen, chosen + taken);
    return taken;
}

void find_seeds_apart(SeedsApart& apart, std::int64_t count) {
    find_seed_positions(apart.positions);
    for (std::size_t i = 0; i < SEED_COUNT; ++i)
        apart.sorted[i] = apart.positions.position[apart.positions.by_position[i]];
    apart.count =
        points_apart(apart.sorted, SEED_COUNT, OUTPUT_PERIOD, table_draws(count), apart.scratch, apart.chosen);
    for (std::size_t i = 0; i < apart.count; ++i) apart.seed[i] = apart.positions.by_position[apart.chosen[i]];
    std::sort(apart.seed, apart.seed + apart.count);
}

}  // namespace nubo
