// A hint to the processor inside a busy-wait loop.
#pragma once

#include "platform/processor.hpp"

namespace nubo {

// Tells the processor that the caller is spinning, so that it may yield to
// a sibling hyperthread and leave the loop without a memory-order flush;
// elsewhere it does nothing, which changes only speed.
inline void spin_hint() {
#if defined(NUBO_PORTABLE_FALLBACKS)
#elif NUBO_PROCESSOR_X86
    __builtin_ia32_pause();
#elif NUBO_PROCESSOR_AARCH64
    asm volatile("yield" ::: "memory");
#endif
}

}  // namespace nubo
