// The vector finder twice on x86-64: in AVX2 where the processor has it,
// checked once at run time so that one binary serves every x86-64
// processor, and in the SSE2 every one has.
#include <atomic>
#include <cpuid.h>

#include "platform/entry_finder.hpp"
#include "platform/entry_lanes.hpp"

namespace nubo {
namespace {

// AVX2's 256-bit vectors hold eight lanes.
__attribute__((target("avx2"))) std::uint32_t find_entries_avx2(const EntryKeys& keys, std::uint32_t state,
                                                                std::size_t count, std::uint32_t* entries) {
    return find_entries_in_lanes<EntryLanes8>(keys, state, count, entries);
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

// The answer, asked once. Threads that ask at the same time each get the
// same answer and store it alike, so a plain atomic does, with no guard
// (and none of the runtime's guard machinery linked in for it).
enum : int { AVX2_UNKNOWN = -1 };
std::atomic<int> avx2_answer{AVX2_UNKNOWN};

bool runs_avx2() {
    int answer = avx2_answer.load(std::memory_order_relaxed);
    if (answer == AVX2_UNKNOWN) {
        answer = processor_runs_avx2() ? 1 : 0;
        avx2_answer.store(answer, std::memory_order_relaxed);
    }
    return answer == 1;
}

}  // namespace

bool has_vector_entry_finder() { return true; }

// SSE2's, which every x86-64 processor has.
std::uint32_t find_entries_at_base(const EntryKeys& keys, std::uint32_t state, std::size_t count,
                                   std::uint32_t* entries) {
    return find_entries_in_lanes<EntryLanes4>(keys, state, count, entries);
}

std::uint32_t find_entries(const EntryKeys& keys, std::uint32_t state, std::size_t count, std::uint32_t* entries,
                           bool vector) {
    if (!vector) return find_entries_scalar(keys, state, count, entries);
    return runs_avx2() ? find_entries_avx2(keys, state, count, entries)
                       : find_entries_at_base(keys, state, count, entries);
}

}  // namespace nubo
