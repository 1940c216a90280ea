// The vector finder twice on 32-bit ARM Linux: in NEON where the processor
// has it, asked of the kernel once at run time, since Debian's armhf base
// (VFPv3-D16) leaves NEON out and the lanes would otherwise run one at a
// time; and at the base instruction set.
#include <atomic>

#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "platform/entry_finder.hpp"
#include "platform/entry_lanes.hpp"

namespace nubo {
namespace {

// Where NEON is the base already, the base instance is the NEON one.
#if !defined(__ARM_NEON)
__attribute__((target("fpu=neon"))) std::uint32_t find_entries_neon(const EntryKeys& keys, std::uint32_t state,
                                                                    std::size_t count, std::uint32_t* entries) {
    return find_entries_in_lanes<EntryLanes4>(keys, state, count, entries);
}

// Threads that ask at the same time get the same answer and store it alike:
// a plain atomic does, with no guard.
enum : int { NEON_UNKNOWN = -1 };
std::atomic<int> neon_answer{NEON_UNKNOWN};

bool runs_neon() {
    int answer = neon_answer.load(std::memory_order_relaxed);
    if (answer == NEON_UNKNOWN) {
        answer = (::getauxval(AT_HWCAP) & HWCAP_NEON) != 0 ? 1 : 0;
        neon_answer.store(answer, std::memory_order_relaxed);
    }
    return answer == 1;
}
#endif

}  // namespace

bool has_vector_entry_finder() { return HAS_ENTRY_LANES; }

std::uint32_t find_entries_at_base(const EntryKeys& keys, std::uint32_t state, std::size_t count,
                                   std::uint32_t* entries) {
    return find_entries_in_lanes<EntryLanes4>(keys, state, count, entries);
}

std::uint32_t find_entries(const EntryKeys& keys, std::uint32_t state, std::size_t count, std::uint32_t* entries,
                           bool vector) {
    if (!vector) return find_entries_scalar(keys, state, count, entries);
#if !defined(__ARM_NEON)
    if (runs_neon()) return find_entries_neon(keys, state, count, entries);
#endif
    return find_entries_at_base(keys, state, count, entries);
}

}  // namespace nubo
