// A 128-bit unsigned integer where the compiler has one (GCC and Clang on
// every 64-bit target). Code using it keeps a path without it that gives the
// same results.
#pragma once

#if defined(__SIZEOF_INT128__) && !defined(NUBO_PORTABLE_FALLBACKS)
#define NUBO_HAS_WIDE_INTEGER 1
namespace nubo {
// A compiler extension, hence the marker that keeps -Wpedantic quiet.
__extension__ typedef unsigned __int128 WideInteger;
}  // namespace nubo
#else
#define NUBO_HAS_WIDE_INTEGER 0
#endif
