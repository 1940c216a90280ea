# The platform: one header per piece states its contract; the build picks
# the implementation file, each with a portable fallback giving the same
# bytes. Header-only pieces (the extended arithmetic, the spin hint) read
# NUBO_PORTABLE_FALLBACKS themselves. Sets NUBO_PLATFORM_SOURCES; after the
# platform layer exists, nubo_platform_requirements() gives it what its
# headers need.

set(NUBO_ON_LINUX OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT NUBO_PORTABLE_FALLBACKS)
  set(NUBO_ON_LINUX ON)
endif()
set(NUBO_ON_WINDOWS OFF)
if(WIN32 AND NOT NUBO_PORTABLE_FALLBACKS)
  set(NUBO_ON_WINDOWS ON)
endif()
# The processor as the compiler targets it, asked of the header that the
# sources ask (src/platform/processor.hpp): NUBO_PROCESSOR_IS_X86 (32 or 64
# bits), NUBO_PROCESSOR_IS_X86_64 and NUBO_PROCESSOR_IS_ARMV7.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_INCLUDES ${PROJECT_SOURCE_DIR}/src)
foreach(fact IN ITEMS X86 X86_64 ARMV7)
  check_cxx_source_compiles("#include \"platform/processor.hpp\"
#if !NUBO_PROCESSOR_${fact}
#error another processor
#endif
int main() { return 0; }" NUBO_PROCESSOR_IS_${fact})
endforeach()
unset(CMAKE_REQUIRED_INCLUDES)
set(NUBO_ON_X86_64 OFF)
if(NUBO_PROCESSOR_IS_X86_64 AND NOT NUBO_PORTABLE_FALLBACKS)
  set(NUBO_ON_X86_64 ON)
endif()
find_package(Threads REQUIRED)
# NUBO_OTHER_PROCESSOR builds x86-64 as any processor without the x86
# pieces is built (the vector finder at the base instruction set, the
# portable float control, and the software extended type from
# cmake/NuboOptions.cmake), to time on x86-64 what the others run.
set(NUBO_X86_PIECES ON)
if(NUBO_OTHER_PROCESSOR OR NUBO_PORTABLE_FALLBACKS)
  set(NUBO_X86_PIECES OFF)
  set(NUBO_ON_X86_64 OFF)
endif()
# The vector finder on every processor, written once (entry_lanes.hpp); on
# x86-64 also in AVX2 and on ARMv7 Linux in NEON, each taken where the
# processor has it.
set(NUBO_PLATFORM_SOURCES src/platform/entry_finder_scalar.cpp)
if(NUBO_ON_X86_64)
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/entry_finder_x86_64.cpp)
elseif(NUBO_ON_LINUX AND NUBO_PROCESSOR_IS_ARMV7)
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/entry_finder_arm.cpp)
else()
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/entry_finder_vector.cpp)
endif()
if(NUBO_ON_LINUX)
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/memory_linux.cpp src/platform/pipe_linux.cpp
       src/platform/processors_linux.cpp src/platform/stack_linux.cpp)
  # The futex needs a 32-bit atomic that is a plain word; armel's ARMv5 has
  # no such instructions (its atomics are library calls), so it takes the
  # portable wait.
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles([[
#include <atomic>
#include <cstdint>
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
int main() { return 0; }
]] NUBO_HAS_LOCK_FREE_WORD)
  if(NUBO_HAS_LOCK_FREE_WORD)
    list(APPEND NUBO_PLATFORM_SOURCES src/platform/thread_wait_linux.cpp)
  else()
    list(APPEND NUBO_PLATFORM_SOURCES src/platform/thread_wait_portable.cpp)
  endif()
elseif(NUBO_ON_WINDOWS)
  # A Windows pipe's capacity is set by whoever creates it: nothing to widen.
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/memory_windows.cpp src/platform/pipe_portable.cpp
       src/platform/processors_windows.cpp src/platform/stack_portable.cpp src/platform/thread_wait_windows.cpp)
else()
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/memory_portable.cpp src/platform/pipe_portable.cpp
       src/platform/processors_portable.cpp src/platform/stack_portable.cpp src/platform/thread_wait_portable.cpp)
endif()
# The x87 control word wherever the processor is x86, 32 or 64 bits.
if(NUBO_PROCESSOR_IS_X86 AND NUBO_X86_PIECES)
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/float_control_x87.cpp)
else()
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/float_control_portable.cpp)
endif()
if(NUBO_ON_WINDOWS)
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/threads_windows.cpp)
elseif(CMAKE_USE_PTHREADS_INIT AND NOT NUBO_PORTABLE_FALLBACKS)
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/threads_posix.cpp)
else()
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/threads_portable.cpp)
endif()
# The write, and nubo-seed's open and read, are the system's own calls in
# every build, the portable one included: only WriteFile passes bytes
# through on Windows untouched by the C runtime's text mode, and a file is
# read there in binary mode for the same reason.
if(WIN32)
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/write_windows.cpp src/platform/read_windows.cpp)
else()
  list(APPEND NUBO_PLATFORM_SOURCES src/platform/write_posix.cpp src/platform/read_posix.cpp)
endif()

# Where the extended arithmetic comes from, said at configure time: a build
# never takes the software path without saying so.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_INCLUDES ${PROJECT_SOURCE_DIR}/src)
if(NUBO_PORTABLE_FALLBACKS)
  set(CMAKE_REQUIRED_DEFINITIONS -DNUBO_PORTABLE_FALLBACKS=1)
elseif(NUBO_SOFTWARE_EXTENDED)
  set(CMAKE_REQUIRED_DEFINITIONS -DNUBO_SOFTWARE_EXTENDED=1)
endif()
check_cxx_source_compiles("#include \"platform/hardware_extended.hpp\"
#if !NUBO_HARDWARE_EXTENDED
#error software
#endif
int main() { return 0; }" NUBO_HARDWARE_EXTENDED)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_DEFINITIONS)
if(NUBO_HARDWARE_EXTENDED)
  message(STATUS "nubo: extended arithmetic from the x87 long double")
else()
  message(STATUS "nubo: extended arithmetic in software, with 64- and 128-bit integers")
endif()

function(nubo_platform_requirements)
  if(NUBO_PORTABLE_FALLBACKS)
    target_compile_definitions(nubo_platform PUBLIC NUBO_PORTABLE_FALLBACKS=1)
  endif()
  if(NUBO_SOFTWARE_EXTENDED)
    target_compile_definitions(nubo_platform PUBLIC NUBO_SOFTWARE_EXTENDED=1)
  endif()
  if(NUBO_ON_WINDOWS)
    # WaitOnAddress (Windows 8 and later) is declared for that version on,
    # and imported from the system's api-ms-win-core-synch-l1-2-0.dll.
    target_compile_definitions(nubo_platform PRIVATE _WIN32_WINNT=0x0602)
    target_link_libraries(nubo_platform PRIVATE synchronization)
  endif()
endfunction()
