#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "generator/random_source.hpp"
#include "seed/seed_positions.hpp"

namespace nubo {
namespace {

constexpr std::uint32_t STATE_MASK = 0x7FFFFFFF;  // the bits an output depends on
constexpr std::int64_t CYCLE = std::int64_t{1} << 31;

// ---------------------------------------------------------------------------
// The cycle of outputs

TEST(OutputCycle, TwoTo31StepsAddTwoTo31) {
    const RandomJump half = random_jump(std::uint64_t{1} << 31);
    EXPECT_EQ(half.multiplier, 1U);
    EXPECT_EQ(half.increment, std::uint32_t{1} << 31);
    // The state's own period is 2^32: bit 31 is all that tells the halves apart.
    const RandomJump whole = random_jump(std::uint64_t{1} << 32);
    EXPECT_EQ(whole.multiplier, 1U);
    EXPECT_EQ(whole.increment, 0U);
    // And 2^31 is the outputs' least period: 2^30 steps move bit 30 of any state.
    const RandomJump quarter = random_jump(std::uint64_t{1} << 30);
    for (std::uint32_t state : {0U, 1U, 12345U, 0x7FFFFFFFU, 0xDEADBEEFU}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(random_output(apply_jump(half, state)), random_output(state));
        EXPECT_NE(apply_jump(quarter, state) & STATE_MASK, state & STATE_MASK);
    }
}

// The state n steps after state 0 by the closed form of the recurrence,
// c * (a^n - 1) / (a - 1), with no jump composed. a - 1 = 4 * 5673869: a^n
// - 1 is taken modulo 2^34, divided by 4 exactly, and multiplied by the
// inverse of the odd factor modulo 2^32.
std::uint32_t state_after(std::uint64_t n) {
    constexpr std::uint64_t mask34 = (std::uint64_t{1} << 34) - 1;
    std::uint64_t power = 1;
    for (std::uint64_t base = RANDOM_MULTIPLIER, e = n; e != 0; e >>= 1, base = base * base & mask34)
        if (e & 1) power = power * base & mask34;
    const std::uint32_t odd = (RANDOM_MULTIPLIER - 1) / 4;
    std::uint32_t inverse = odd;  // Newton's iteration doubles the good bits
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    const auto quarter = static_cast<std::uint32_t>(((power - 1) & mask34) >> 2);
    return RANDOM_INCREMENT * quarter * inverse;
}

TEST(OutputCycle, ClosedFormAgreesWithSteps) {
    RandomSource source = seed_random(0);
    for (std::uint64_t n = 0; n < 5000; ++n) {
        ASSERT_EQ(state_after(n), source.state) << n;
        next_random(source);
    }
}

// Positions of the seeds found by stepping the generator from state 0 and
// noting when the low 31 bits hold a seed: the whole cycle natively; under
// emulation, where 2^31 steps take tens of seconds, the first 2^26 of them
// (a thirty-second of it, about 2000 seeds).
struct Walk {
    std::vector<std::int64_t> position;  // per seed, -1 where the walk did not get to it
    std::vector<std::pair<std::uint32_t, std::uint32_t>> samples;  // (state, steps) along the way
    std::int64_t steps;
};

const Walk& walk() {
    static const Walk walked = [] {
#ifdef NUBO_TEST_EMULATED
        constexpr std::int64_t steps = std::int64_t{1} << 26;
#else
        constexpr std::int64_t steps = CYCLE;
#endif
        Walk w{std::vector<std::int64_t>(SEED_COUNT, -1), {}, steps};
        std::uint32_t state = 0;
        for (std::int64_t n = 0; n < steps; ++n) {
            const std::uint32_t low = state & STATE_MASK;
            if (low < SEED_COUNT) w.position[low] = n;
            if ((n & 0xFFFFF) == 0x5A5A5) w.samples.emplace_back(state, static_cast<std::uint32_t>(n));
            state = state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
        }
        return w;
    }();
    return walked;
}

TEST(CyclePosition, EverySeedAgainstTheWalk) {
    const Walk& w = walk();
    std::size_t walked = 0;
    for (std::uint32_t seed = 0; seed < SEED_COUNT; ++seed) {
        if (w.position[seed] < 0) continue;
        ++walked;
        ASSERT_EQ(cycle_position(seed), w.position[seed]) << "seed " << seed;
    }
    if (w.steps == CYCLE) {
        EXPECT_EQ(walked, SEED_COUNT);  // every seed is on the one cycle
    } else {
        EXPECT_GT(walked, 1600U);  // about 2^26 / 2^15 seeds lie in the stretch walked
    }
}

TEST(CyclePosition, OtherStatesAgainstTheWalk) {
    ASSERT_FALSE(walk().samples.empty());
    for (const auto& [state, steps] : walk().samples) {
        ASSERT_EQ(cycle_position(state), steps) << state;
        ASSERT_EQ(cycle_position(state ^ 0x80000000U), steps) << "bit 31 does not count";
    }
}

TEST(CyclePosition, EverySeedAgainstTheClosedForm) {
    for (std::uint32_t seed = 0; seed < SEED_COUNT; ++seed) {
        const std::uint32_t position = cycle_position(seed);
        ASSERT_LT(position, CYCLE);
        ASSERT_EQ(state_after(position) & STATE_MASK, seed) << "seed " << seed;
    }
}

TEST(CyclePosition, SortedOrder) {
    static SeedPositions positions;
    find_seed_positions(positions);
    EXPECT_EQ(positions.position[0], 0U);
    EXPECT_EQ(positions.position[1], 1U);  // seed 1 is seed 0 one step on
    for (std::size_t i = 1; i < SEED_COUNT; ++i)
        ASSERT_LT(positions.position[positions.by_position[i - 1]], positions.position[positions.by_position[i]]);
}

// ---------------------------------------------------------------------------
// Two tables

TEST(TableOverlap, Cases) {
    constexpr std::int64_t half = CYCLE / 2;
    struct Case {
        std::int64_t first, second, draws;
        TableOverlap expected;
    };
    const Case cases[] = {
        {0, 1, 7, {6, 1, -1}},                  // seeds 0 and 1: one draw on
        {1, 0, 7, {6, -1, 1}},                  // the same, the other way round
        {100, 107, 7, {0, -1, -1}},             // one line apart: nothing shared
        {100, 106, 7, {1, 6, -1}},              // the last draw only
        {CYCLE - 2, 1, 7, {4, 3, -1}},          // across the cycle's end
        {5, 5, 14, {14, 0, -1}},                // the same place: all of it
        {0, 1, 0, {0, -1, -1}},                 // empty tables share nothing
        {0, half, half, {0, -1, -1}},           // each ends where the other starts
        {0, half, half + 10, {20, half, half}}, // both ends meet
        {3, 4, CYCLE, {CYCLE, 1, CYCLE - 1}},   // a whole round holds every draw
        {3, 4, std::numeric_limits<std::int64_t>::max(),
         {std::numeric_limits<std::int64_t>::max(), 1, CYCLE - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " " << c.draws);
        const TableOverlap got =
            table_overlap(static_cast<std::uint32_t>(c.first), static_cast<std::uint32_t>(c.second), c.draws);
        EXPECT_EQ(got.shared, c.expected.shared);
        EXPECT_EQ(got.later_from, c.expected.later_from);
        EXPECT_EQ(got.earlier_from, c.expected.earlier_from);
    }
}

TEST(TableDraws, SevenPerObject) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(table_draws(-5), 0);
    EXPECT_EQ(table_draws(0), 0);
    EXPECT_EQ(table_draws(1), 7);
    EXPECT_EQ(table_draws(100000), 700000);
    EXPECT_EQ(table_draws(most / 7), most / 7 * 7);
    EXPECT_EQ(table_draws(most / 7 + 1), most);  // past the 64-bit range: its largest value
    EXPECT_EQ(table_draws(most), most);
}

// ---------------------------------------------------------------------------
// Points apart

std::int64_t circular_distance(std::int64_t a, std::int64_t b, std::int64_t circle) {
    const std::int64_t d = a > b ? a - b : b - a;
    return std::min(d, circle - d);
}

// Fails unless chosen is ascending and its points pairwise at least apart.
void expect_apart(const std::vector<std::int64_t>& points, const std::uint32_t* chosen, std::size_t count,
                  std::int64_t circle, std::int64_t apart) {
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_LT(chosen[i], points.size());
        if (i > 0) {
            ASSERT_LT(chosen[i - 1], chosen[i]);
        }
    }
    // On sorted points the closest pair is a pair of neighbours, the last
    // and the first included.
    if (count < 2) return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t a = points[chosen[i]];
        const std::int64_t b = points[chosen[(i + 1) % count]];
        ASSERT_GE(circular_distance(a, b, circle), apart) << "points " << a << " and " << b;
    }
}

// The largest choice by trying every subset.
std::size_t brute_force_apart(const std::vector<std::int64_t>& points, std::int64_t circle, std::int64_t apart) {
    std::size_t best = 0;
    const std::size_t n = points.size();
    for (std::uint32_t subset = 1; subset < (1U << n); ++subset) {
        const auto size = static_cast<std::size_t>(__builtin_popcount(subset));
        if (size <= best) continue;
        bool ok = true;
        for (std::size_t i = 0; i < n && ok; ++i)
            for (std::size_t j = i + 1; j < n && ok; ++j)
                if ((subset >> i & 1) && (subset >> j & 1))
                    ok = circular_distance(points[i], points[j], circle) >= apart;
        if (ok) best = size;
    }
    return best;
}

TEST(PointsApart, AgainstEverySubset) {
    std::mt19937_64 random(20270102);
    static ApartScratch scratch;
    std::uint32_t chosen[16];
    for (int round = 0; round < 4000; ++round) {
        const auto n = static_cast<std::size_t>(random() % 12 + 1);
        const auto circle = static_cast<std::int64_t>(random() % 60 + static_cast<std::uint64_t>(n));
        std::vector<std::int64_t> points;
        std::vector<bool> taken(static_cast<std::size_t>(circle));
        while (points.size() < n) {
            const auto p = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(circle));
            if (!taken[static_cast<std::size_t>(p)]) {
                taken[static_cast<std::size_t>(p)] = true;
                points.push_back(p);
            }
        }
        std::sort(points.begin(), points.end());
        const auto apart = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(circle + 3));
        SCOPED_TRACE(testing::Message() << "round " << round << ": n " << n << ", circle " << circle << ", apart "
                                        << apart);
        const std::size_t count = points_apart(points.data(), n, circle, apart, scratch, chosen);
        EXPECT_EQ(count, brute_force_apart(points, circle, apart));
        expect_apart(points, chosen, count, circle, apart);
    }
}

// The largest choice by the greedy walk from every point, each walk made in
// O(log n) by jump pointers: 2^k greedy steps at a time.
std::size_t all_starts_apart(const std::vector<std::int64_t>& sorted, std::int64_t circle, std::int64_t apart) {
    const std::size_t n = sorted.size();
    const std::size_t end = 2 * n;  // a jump past two rounds lands here
    auto at = [&](std::size_t j) {
        if (j >= end) return std::numeric_limits<std::int64_t>::max();
        return sorted[j % n] + static_cast<std::int64_t>(j / n) * circle;
    };
    std::vector<std::vector<std::size_t>> up(1, std::vector<std::size_t>(end + 1, end));
    for (std::size_t j = 0, far = 0; j < end; ++j) {
        far = std::max(far, j + 1);
        while (far < end && at(far) - at(j) < apart) ++far;
        up[0][j] = far;
    }
    while ((std::size_t{1} << (up.size() - 1)) < n) {
        const std::vector<std::size_t>& last = up.back();
        std::vector<std::size_t> next(end + 1, end);
        for (std::size_t j = 0; j < end; ++j) next[j] = last[last[j]];
        up.push_back(std::move(next));
    }
    std::size_t best = 0;
    for (std::size_t start = 0; start < n; ++start) {
        const std::int64_t last_allowed = at(start) + circle - apart;
        std::size_t count = 1;
        std::size_t cur = start;
        for (std::size_t k = up.size(); k-- > 0;) {
            const std::size_t next = up[k][cur];
            if (next < start + n && at(next) <= last_allowed) {
                cur = next;
                count += std::size_t{1} << k;
            }
        }
        best = std::max(best, count);
    }
    return best;
}

// The seeds' positions as the walk found them (natively, all of them), else
// as the closed form confirms them.
std::vector<std::int64_t> independent_positions() {
    std::vector<std::int64_t> positions(SEED_COUNT);
    for (std::uint32_t seed = 0; seed < SEED_COUNT; ++seed) {
        positions[seed] = walk().position[seed];
        if (positions[seed] < 0) {
            positions[seed] = cycle_position(seed);
            EXPECT_EQ(state_after(static_cast<std::uint64_t>(positions[seed])) & STATE_MASK, seed);
        }
    }
    return positions;
}

TEST(SeedsApart, LargestChoiceForEveryScaleOfTable) {
    const std::vector<std::int64_t> position = independent_positions();
    std::vector<std::int64_t> sorted = position;
    std::sort(sorted.begin(), sorted.end());
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t counts[] = {-3, 0, 1, 2, 3, 10, 100, 1000, 9362, 10000, 30000, 100000, 1000000, 3000000,
                                   10000000,
                                   153391689,  // 7 * count just below 2^30: two tables still fit
                                   153391690,  // just above: only one
                                   306783378, 306783379, most};
    static SeedsApart apart;
    for (const std::int64_t count : counts) {
        SCOPED_TRACE(count);
        find_seeds_apart(apart, count);
        const std::int64_t draws = count <= 0 ? 0 : count > most / 7 ? most : 7 * count;
        EXPECT_EQ(apart.count, all_starts_apart(sorted, CYCLE, draws));
        // The seeds' own positions, from the walk, pairwise far enough apart.
        std::vector<std::int64_t> chosen;
        for (std::size_t i = 0; i < apart.count; ++i) {
            if (i > 0) {
                ASSERT_LT(apart.seed[i - 1], apart.seed[i]);
            }
            chosen.push_back(position[apart.seed[i]]);
        }
        std::sort(chosen.begin(), chosen.end());
        std::vector<std::uint32_t> all(chosen.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
        expect_apart(chosen, all.data(), all.size(), CYCLE, draws);
    }
}

TEST(SeedsApart, KnownSizes) {
    static SeedsApart apart;
    struct Case {
        std::int64_t count;
        std::size_t seeds;
    };
    const Case cases[] = {
        {0, SEED_COUNT},       // empty tables share nothing
        {1, SEED_COUNT - 10},  // one of each of the ten pairs less than a line apart
        {153391690, 1},        // two tables of more than half the cycle always meet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        find_seeds_apart(apart, c.count);
        EXPECT_EQ(apart.count, c.seeds);
    }
}

}  // namespace
}  // namespace nubo
