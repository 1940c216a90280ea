# nubo_static_runtime: the link options that put the C++ runtime into an
# executable. Loading and relocating the shared libstdc++ costs more than a
# short run does, so the C++ runtime goes into the executable. Of libm nubo
# and the runtime's number conversions need only the floating-point
# environment calls, yet loading it runs every one of its ifunc resolvers, a
# tenth of a ten-object run; those few calls are linked in too. The C library
# itself stays shared: users reproduce a table under a preloaded faketime,
# which a fully static executable would ignore. The sanitizers bring
# runtimes of their own and keep the default.
include(CheckCXXSourceCompiles)
# The static libraries go after nubo's own, where their users are.
set(NUBO_STATIC_RUNTIME_OPTIONS -static-libstdc++ -static-libgcc "LINKER:--as-needed")
set(NUBO_STATIC_RUNTIME_LIBRARIES "-Wl,--push-state,-Bstatic,-lstdc++,-lm,--pop-state")
set(CMAKE_REQUIRED_LINK_OPTIONS ${NUBO_STATIC_RUNTIME_OPTIONS})
set(CMAKE_REQUIRED_LIBRARIES ${NUBO_STATIC_RUNTIME_LIBRARIES})
# The very calls nubo makes: on some targets (i686, armel, ppc64el)
# fegetround links from libm.a but fesetenv and fesetround need the dynamic
# loader's private symbols, which only the shared libm has.
check_cxx_source_compiles([[
#include <cfenv>
int main() {
  std::fenv_t environment;
  if (std::fegetenv(&environment) != 0 || std::fesetenv(FE_DFL_ENV) != 0) return 1;
  if (std::fesetround(FE_TONEAREST) != 0) return 1;
  return std::fegetround() == FE_TONEAREST ? 0 : 1;
}
]] NUBO_HAS_STATIC_RUNTIME)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_LIBRARIES)
set(NUBO_LINK_STATIC_RUNTIME OFF)
if(NUBO_HAS_STATIC_RUNTIME)
  message(STATUS "nubo: libstdc++ and libm's floating-point environment calls linked statically")
  set(NUBO_LINK_STATIC_RUNTIME ON)
else()
  # libstdc++ alone: the shared libm gives fesetenv and fesetround.
  set(NUBO_STATIC_RUNTIME_LIBRARIES "-Wl,--push-state,-Bstatic,-lstdc++,--pop-state")
  set(CMAKE_REQUIRED_LINK_OPTIONS ${NUBO_STATIC_RUNTIME_OPTIONS})
  set(CMAKE_REQUIRED_LIBRARIES ${NUBO_STATIC_RUNTIME_LIBRARIES})
  check_cxx_source_compiles([[
#include <cfenv>
#include <string>
int main(int argc, char**) {
  const std::string text(static_cast<std::size_t>(argc), 'x');
  if (std::fesetenv(FE_DFL_ENV) != 0 || std::fesetround(FE_TONEAREST) != 0) return 1;
  return text.size() == 1 ? 0 : 1;
}
]] NUBO_HAS_STATIC_LIBSTDCXX)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_LIBRARIES)
  if(NUBO_HAS_STATIC_LIBSTDCXX)
    message(STATUS "nubo: the static libm's fesetenv and fesetround do not link for ${CMAKE_SYSTEM_PROCESSOR}: libm stays shared, libstdc++ is linked statically")
    set(NUBO_LINK_STATIC_RUNTIME ON)
  else()
    message(STATUS "nubo: no static libstdc++ for ${CMAKE_SYSTEM_PROCESSOR}: the C++ runtime and libm stay shared")
  endif()
endif()
# An interface target, so that the libraries come after those of nubo::core
# on the link line; empty where the static runtime cannot be had.
add_library(nubo_static_runtime INTERFACE)
if(NUBO_LINK_STATIC_RUNTIME AND NOT NUBO_SANITIZED)
  target_link_options(nubo_static_runtime INTERFACE ${NUBO_STATIC_RUNTIME_OPTIONS})
  target_link_libraries(nubo_static_runtime INTERFACE ${NUBO_STATIC_RUNTIME_LIBRARIES})
  # On ELF systems the runtime's exception pool and verbose terminate
  # handler are left out (src/platform/static_runtime_gnu.cpp): a start
  # without them loads a smaller binary and binds fewer symbols. Not with
  # the portable threads, which catch std::thread's failure to start one.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT "src/platform/threads_portable.cpp" IN_LIST NUBO_PLATFORM_SOURCES)
    target_sources(nubo_static_runtime INTERFACE ${PROJECT_SOURCE_DIR}/src/platform/static_runtime_gnu.cpp)
  endif()
endif()
# Sections nothing reaches are dropped from the executables, the runtime's
# included (nubo_options compiles every function and object into a section
# of its own): what is never mapped need not be faulted in or relocated.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:--gc-sections" NUBO_HAS_GC_SECTIONS)
if(NUBO_HAS_GC_SECTIONS)
  target_link_options(nubo_static_runtime INTERFACE "LINKER:--gc-sections")
endif()
