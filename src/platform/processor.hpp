// The processor the build is for, as the compiler targets it: the one place
// the tree asks. cmake/NuboPlatform.cmake reads the same facts from this
// file to choose the implementation files, so that a source chosen there
// and a header's own choice never disagree. These are the processor's
// facts alone; a piece that has a portable fallback also looks at
// NUBO_PORTABLE_FALLBACKS.
#pragma once

// x86, 32 or 64 bits: the x87 unit, its control word and the pause hint.
#if defined(__x86_64__) || defined(__i386__)
#define NUBO_PROCESSOR_X86 1
#else
#define NUBO_PROCESSOR_X86 0
#endif

// x86-64: the AVX2 entry finder, chosen at run time.
#if defined(__x86_64__)
#define NUBO_PROCESSOR_X86_64 1
#else
#define NUBO_PROCESSOR_X86_64 0
#endif

// 64-bit ARM: the yield hint.
#if defined(__aarch64__)
#define NUBO_PROCESSOR_AARCH64 1
#else
#define NUBO_PROCESSOR_AARCH64 0
#endif

// 32-bit ARM from ARMv7 on (armhf): a NEON entry finder, chosen at run time,
// since the base instruction set that Debian builds for leaves NEON out.
// armel's ARMv5 has no NEON at all.
#if defined(__arm__) && defined(__ARM_ARCH) && __ARM_ARCH >= 7
#define NUBO_PROCESSOR_ARMV7 1
#else
#define NUBO_PROCESSOR_ARMV7 0
#endif
