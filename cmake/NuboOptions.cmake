# The build's options, and nubo_options: the warnings and floating-point
# rules every target of ours obeys, sanitizers included, stated once here
# for the program, the tests and the benchmarks alike.

option(NUBO_WERROR "Treat compiler warnings as errors" OFF)
option(NUBO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(NUBO_SANITIZE_THREAD "Build with ThreadSanitizer (not together with NUBO_SANITIZE)" OFF)
option(NUBO_BENCH "Build the benchmarks and the printf reference under bench/" OFF)
option(NUBO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(NUBO_TEST_CLOCK "Build nubo_frozen_clock, the preload library that freezes the clock for tests and benchmarks, even without BUILD_TESTING" OFF)
option(NUBO_PORTABLE_FALLBACKS "Build every platform piece from its portable fallback (software extended arithmetic, the vector entry finder at the base instruction set, std::atomic waits, ...), as on an unknown system" OFF)
# The one piece alone, so that what it costs can be measured apart from the
# others' fallbacks.
option(NUBO_SOFTWARE_EXTENDED "Take the software extended arithmetic even where long double is the x87 format" OFF)
# What every processor but x86 takes on Linux, on x86-64, so that what they
# pay can be timed against the native build on the same machine.
option(NUBO_OTHER_PROCESSOR "Build the pieces other processors take on Linux (software extended arithmetic, the vector entry finder at the base instruction set, the portable float control) even on x86" OFF)
if(NUBO_OTHER_PROCESSOR)
  set(NUBO_SOFTWARE_EXTENDED ON)
endif()

if(NUBO_SANITIZE AND NUBO_SANITIZE_THREAD)
  message(FATAL_ERROR "NUBO_SANITIZE and NUBO_SANITIZE_THREAD cannot be combined")
endif()

# -Werror when NUBO_WERROR is on, for nubo_options and for the few C
# targets that stay outside it.
set(NUBO_WARNINGS_AS_ERRORS $<$<BOOL:${NUBO_WERROR}>:-Werror>)

# The arithmetic is what the code says, with no contraction into fused
# operations. A section per function and object lets the executables' link
# drop what nothing calls (cmake/NuboStaticRuntime.cmake).
add_library(nubo_options INTERFACE)
target_compile_features(nubo_options INTERFACE cxx_std_20)
# The configure's own checks compile as C++20 too (try_compile takes these):
# clang 14 defaults to C++14, where a check that asks a C++17 member fails
# and quietly chooses a fallback.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
target_compile_options(nubo_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -ffp-contract=off
  -ffunction-sections -fdata-sections
  ${NUBO_WARNINGS_AS_ERRORS})
if(NUBO_SANITIZE)
  target_compile_options(nubo_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(nubo_options INTERFACE -fsanitize=address,undefined)
endif()
if(NUBO_SANITIZE_THREAD)
  target_compile_options(nubo_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(nubo_options INTERFACE -fsanitize=thread)
endif()
# Whether any sanitizer runtime is linked in, for what must do without one.
if(WIN32)
  # Windows has no C++ runtime and no winpthread of its own: they and libgcc
  # go into every executable, the tests' too, which then import the
  # system's DLLs alone (kernel32, msvcrt and an API set).
  target_link_options(nubo_options INTERFACE -static)
endif()
set(NUBO_SANITIZED OFF)
if(NUBO_SANITIZE OR NUBO_SANITIZE_THREAD)
  set(NUBO_SANITIZED ON)
endif()
