# nubo_bind_now: every symbol of an executable bound at load, before main. A
# lazily bound first call resolves on the caller's stack, and the resolver
# saves the whole vector register state there (2.7 KB with AVX-512), which a
# small stack limit may not have room for. nubo calls few enough functions
# that the load takes no measurable longer. Empty where the linker has no
# -z now.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,now" NUBO_HAS_BIND_NOW)
add_library(nubo_bind_now INTERFACE)
if(NUBO_HAS_BIND_NOW)
  target_link_options(nubo_bind_now INTERFACE "LINKER:-z,now")
endif()
