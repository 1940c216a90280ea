// The entry finder's lanes, written once in the vector extension of GCC and
// Clang, for every processor: the compiler turns each operation into
// instructions on the processor's integer vectors, and into a lane at a time
// where there are none.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/entry_finder.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nubo {

#if defined(__GNUC__)
inline constexpr bool HAS_ENTRY_LANES = true;

// Four lanes fill the 128-bit vectors that every processor with vectors has
// (SSE2, NEON, VSX); eight fill AVX2's. GCC keeps a vector wider than the
// processor's in memory between the steps.
using EntryLanes4 = std::uint32_t __attribute__((vector_size(4 * sizeof(std::uint32_t))));
using EntryLanes8 = std::uint32_t __attribute__((vector_size(8 * sizeof(std::uint32_t))));

// The map of steps steps of the rule's step, as a multiplier and an
// increment: x -> multiplier * x + increment.
struct StepsMap {
    std::uint32_t multiplier;
    std::uint32_t increment;
};

// SSE2 is the one vector instruction set the finder meets with no 32-bit
// lane multiply: GCC makes each lane product of the extension two widening
// multiplies and three shuffles. There the lanes step in a form of their
// own, and an entry is one 16-bit multiply-high, with the same integers.
// Every other processor takes the extension's operators, and so does AVX2's
// vector, which has the multiply.
#if defined(__SSE2__)
inline constexpr bool SSE2_LANES = true;
#else
inline constexpr bool SSE2_LANES = false;
#endif

template <class Lanes>
inline constexpr bool USES_SSE2_PRODUCTS = SSE2_LANES && sizeof(Lanes) == 16;

// A vector's lanes as they are held while they step: as the vector itself,
// where it has a lane multiply.
template <class Lanes>
struct SteppingLanes {
    Lanes lanes;
};

#if defined(__SSE2__)
// SSE2's widening multiply takes the low halves of two 64-bit words: its
// lanes step as two vectors, lanes 0 and 1 in the low halves of the first's
// words and lanes 2 and 3 in the second's, so that a step is a multiply and
// an add for each, and one shuffle gives the four lanes back. The high
// halves carry what the multiplies leave there, and no step reads them.
template <>
struct SteppingLanes<EntryLanes4> {
    __m128i first;
    __m128i second;
};
#endif

// Sets stepping to lanes. (Outputs by reference throughout: a 256-bit vector
// passed by value would change the ABI of a caller without AVX.)
template <class Lanes>
[[gnu::always_inline]] inline void start_stepping(SteppingLanes<Lanes>& stepping, const Lanes& lanes) {
#if defined(__SSE2__)
    if constexpr (USES_SSE2_PRODUCTS<Lanes>) {
        const auto words = reinterpret_cast<__m128i>(lanes);
        stepping.first = _mm_unpacklo_epi32(words, _mm_setzero_si128());
        stepping.second = _mm_unpackhi_epi32(words, _mm_setzero_si128());
    } else
#endif
    {
        stepping.lanes = lanes;
    }
}

// Sets lanes to those of stepping.
template <class Lanes>
[[gnu::always_inline]] inline void stepped_lanes(Lanes& lanes, const SteppingLanes<Lanes>& stepping) {
#if defined(__SSE2__)
    if constexpr (USES_SSE2_PRODUCTS<Lanes>) {
        // The low halves of the first's words, then the second's.
        constexpr int LOW_HALVES = 0x88;
        lanes = reinterpret_cast<Lanes>(_mm_shuffle_ps(_mm_castsi128_ps(stepping.first),
                                                       _mm_castsi128_ps(stepping.second), LOW_HALVES));
    } else
#endif
    {
        lanes = stepping.lanes;
    }
}

// Takes every lane x of stepping to multiplier * x + increment (mod 2^32).
template <class Lanes>
[[gnu::always_inline]] inline void step_lanes(SteppingLanes<Lanes>& stepping, std::uint32_t multiplier,
                                              std::uint32_t increment) {
#if defined(__SSE2__)
    if constexpr (USES_SSE2_PRODUCTS<Lanes>) {
        const __m128i multipliers = _mm_set1_epi32(static_cast<int>(multiplier));
        const __m128i increments = _mm_set1_epi32(static_cast<int>(increment));
        stepping.first = _mm_add_epi32(_mm_mul_epu32(stepping.first, multipliers), increments);
        stepping.second = _mm_add_epi32(_mm_mul_epu32(stepping.second, multipliers), increments);
    } else
#endif
    {
        stepping.lanes = stepping.lanes * multiplier + increment;
    }
}

// Returns, in each lane's top half, the top half of the product of a's and
// b's top halves, and zero in its low half; requires the low halves of b
// zero. Only SSE2's vectors take it.
template <class Lanes>
[[gnu::always_inline]] inline Lanes top_half_products(Lanes a, Lanes b) {
    static_assert(USES_SSE2_PRODUCTS<Lanes>, "only SSE2's vectors take top-half products");
#if defined(__SSE2__)
    // The low halves' products are of b's zero halves: zero.
    return reinterpret_cast<Lanes>(_mm_mulhi_epu16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    return a & b;
#endif
}

// Returns the map of map followed by one more step.
[[gnu::always_inline]] inline StepsMap one_step_on(StepsMap map, const EntryRule& rule) {
    return {map.multiplier * rule.step_multiplier, map.increment * rule.step_multiplier + rule.step_increment};
}

// Returns the map of first followed by then.
[[gnu::always_inline]] inline StepsMap followed_by(StepsMap first, StepsMap then) {
    return {first.multiplier * then.multiplier, first.increment * then.multiplier + then.increment};
}

// find_entries_scalar's integers, a block of as many objects as Lanes has
// lanes at a time: vector j of a block holds the states of the block's steps
// width * j + 1 to width * (j + 1), each vector stepping a block on by
// itself, so that no lane's multiply waits for another's. With HALVES the
// entries are top-half products (keys.half_products must hold). Inlined into
// each caller, so that a caller compiled for a wider instruction set (AVX2
// on x86-64) gets it in those instructions.
template <class Lanes, bool HALVES>
[[gnu::always_inline]] inline std::uint32_t find_entries_in_blocks(const EntryKeys& keys, std::uint32_t state,
                                                                   std::size_t count, std::uint32_t* entries) {
    constexpr std::size_t width = sizeof(Lanes) / sizeof(std::uint32_t);
    constexpr std::size_t vectors = ENTRY_COLUMNS;
    constexpr std::size_t block_entries = vectors * width;
    static_assert(width <= MAX_ENTRY_LANES && vectors >= 2);
    const std::size_t blocks = count / width;
    if (blocks > 0) {
        const EntryRule& rule = keys.rule;
        // The lanes hold each state shifted left until its output's top bit
        // is the word's: the step commutes with the shift (the increment
        // shifted alike), the bits shifted out are above the output, and the
        // output is then one shift right, with no mask.
        const unsigned lift = 32 - rule.output_shift - rule.output_bits;
        const unsigned output_shift = 32 - rule.output_bits, entry_shift = rule.entry_shift;
        // With HALVES, the output masked in place is the top half's
        // output * 2^(16 - output_bits), the multiplier moves to the top half,
        // and their product's top half is output * multiplier /
        // 2^output_bits, whole: the entry.
        const std::uint32_t output_mask = ~std::uint32_t{0} << output_shift;
        // The first vector's lanes are 1 to width steps on; vector j's are
        // width * j steps on from those. A scalar operand is taken in every
        // lane.
        Lanes first_multipliers, first_increments;
        StepsMap steps{1, 0};
        for (std::size_t l = 0; l < width; ++l) {
            steps = one_step_on(steps, rule);
            first_multipliers[l] = steps.multiplier;
            first_increments[l] = steps.increment;
        }
        const StepsMap vector_steps = steps;
        // Unrolled, so that the vectors stay in registers rather than in
        // arrays in memory.
        Lanes first_states, column_multipliers[vectors];
        first_states = first_multipliers * (state << lift) + (first_increments << lift);
        SteppingLanes<Lanes> states[vectors];
        start_stepping(states[0], first_states);
        StepsMap later{1, 0};
#pragma GCC unroll 8
        for (std::size_t j = 1; j < vectors; ++j) {
            later = followed_by(later, vector_steps);
            start_stepping(states[j], first_states);
            step_lanes(states[j], later.multiplier, later.increment << lift);
        }
        // Copied in, since the keys' array need not be aligned as a vector
        // is.
#pragma GCC unroll 8
        for (std::size_t j = 0; j < vectors; ++j) {
            std::memcpy(&column_multipliers[j], keys.lane_column_multipliers + width * j, sizeof(Lanes));
            if constexpr (HALVES) column_multipliers[j] <<= 16;
        }
        const StepsMap block_steps = followed_by(later, vector_steps);
        const std::uint32_t block_multiplier = block_steps.multiplier, block_increment = block_steps.increment;
        const std::uint32_t lifted_increment = block_increment << lift;
        for (std::size_t b = 0; b < blocks; ++b) {
            std::uint32_t* block = entries + block_entries * b;
#pragma GCC unroll 8
            for (std::size_t j = 0; j < vectors; ++j) {
                Lanes lanes, found;
                stepped_lanes(lanes, states[j]);
                if constexpr (HALVES)
                    found = top_half_products(lanes & output_mask, column_multipliers[j]) >> 16;
                else
                    found = ((lanes >> output_shift) * column_multipliers[j]) >> entry_shift;
                std::memcpy(block + width * j, &found, sizeof found);
                step_lanes(states[j], block_multiplier, lifted_increment);
            }
            // The state before the next block, as the lanes were found from
            // it, for the objects after the last whole block.
            state = state * block_multiplier + block_increment;
        }
    }
    // The copy loop asks for whole blocks: no call for no rest.
    const std::size_t rest = count - width * blocks;
    return rest == 0 ? state : find_entries_scalar(keys, state, rest, entries + block_entries * blocks);
}

// The finder in Lanes: in top-half products where they are SSE2's and the
// keys allow them.
template <class Lanes>
[[gnu::always_inline]] inline std::uint32_t find_entries_in_lanes(const EntryKeys& keys, std::uint32_t state,
                                                                  std::size_t count, std::uint32_t* entries) {
    if constexpr (USES_SSE2_PRODUCTS<Lanes>) {
        if (keys.half_products) return find_entries_in_blocks<Lanes, true>(keys, state, count, entries);
    }
    return find_entries_in_blocks<Lanes, false>(keys, state, count, entries);
}
#else
// A compiler without the extension takes the scalar loop.
inline constexpr bool HAS_ENTRY_LANES = false;

struct EntryLanes4 {};

template <class>
inline std::uint32_t find_entries_in_lanes(const EntryKeys& keys, std::uint32_t state, std::size_t count,
                                           std::uint32_t* entries) {
    return find_entries_scalar(keys, state, count, entries);
}
#endif

}  // namespace nubo
