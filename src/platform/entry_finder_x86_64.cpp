// AVX2 where the processor has it, checked once at run time, so that one
// binary serves every x86-64 processor.
#include "platform/entry_finder.hpp"

#include <cpuid.h>
#include <immintrin.h>

namespace nubo {
namespace {

__attribute__((target("avx2"))) std::uint32_t find_entries_avx2(const EntryKeys& keys, std::uint32_t state,
                                                                std::size_t count, std::uint32_t* entries) {
    static_assert(ENTRY_LANES == 8, "one AVX2 vector holds the eight lanes");
    const __m256i jump_multiplier = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys.jump_multipliers));
    const __m256i jump_increment = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys.jump_increments));
    const __m256i entry_multiplier = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys.entry_multipliers));
    const __m256i output_mask = _mm256_set1_epi32(static_cast<int>(keys.output_mask));
    const __m128i output_shift = _mm_cvtsi32_si128(static_cast<int>(keys.output_shift));
    const __m128i entry_shift = _mm_cvtsi32_si128(static_cast<int>(keys.entry_shift));
    for (std::size_t i = 0; i < count; ++i) {
        const __m256i states = _mm256_add_epi32(
            _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(state)), jump_multiplier), jump_increment);
        const __m256i outputs = _mm256_and_si256(_mm256_srl_epi32(states, output_shift), output_mask);
        const __m256i found = _mm256_srl_epi32(_mm256_mullo_epi32(outputs, entry_multiplier), entry_shift);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(entries + ENTRY_LANES * i), found);
        state = state * keys.step_multiplier + keys.step_increment;
    }
    return state;
}

// The processor has AVX2 and the system saves the vector registers. Asked
// of CPUID directly rather than through __builtin_cpu_supports, whose
// start-up constructor would query every feature in every run, short ones
// included; in a virtual machine each CPUID traps to the hypervisor.
bool processor_runs_avx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    constexpr unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((c & (osxsave | avx)) != (osxsave | avx)) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned sse_and_avx_state = 0x6;
    if ((low & sse_and_avx_state) != sse_and_avx_state) return false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    constexpr unsigned avx2 = 1u << 5;
    return (b & avx2) != 0;
}

}  // namespace

bool has_vector_entry_finder() {
    static const bool answer = processor_runs_avx2();
    return answer;
}

std::uint32_t find_entries(const EntryKeys& keys, std::uint32_t state, std::size_t count, std::uint32_t* entries,
                           bool vector) {
    return vector && has_vector_entry_finder() ? find_entries_avx2(keys, state, count, entries) : find_entries_scalar(keys, state, count, entries);
}

}  // namespace nubo
