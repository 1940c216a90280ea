// What the statically linked GNU C++ runtime would otherwise bring into every
// start of nubo. Nothing in nubo throws, yet std::from_chars and
// std::to_chars link the exception machinery, and with it two costs paid on
// every run, however short:
// - the emergency pool for exceptions thrown when memory is short, which
//   libstdc++ allocates from a static constructor (about 70 KiB from malloc:
//   the heap set up, brk twice, three page faults);
// - the verbose terminate handler, whose demangler and stdio calls are a
//   quarter of the program's size and a fifth of the symbols the loader
//   binds before main.
// These definitions take their place when the executable is linked, before
// the archive is searched. A throw ends the process with abort(), which is
// what an uncaught one does anyway, only without the report naming its type.
// The executables alone are linked with this file, and only where nothing
// of nubo's catches: the tests and the portable threads (which catch
// std::thread's failure to start) keep the runtime's own.
#include <cstddef>
#include <cstdlib>

extern "C" {

void* __cxa_allocate_exception(std::size_t) noexcept { std::abort(); }
void __cxa_free_exception(void*) noexcept { std::abort(); }
void* __cxa_allocate_dependent_exception() noexcept { std::abort(); }
void __cxa_free_dependent_exception(void*) noexcept { std::abort(); }

}  // extern "C"

namespace __cxxabiv1 {

// The handler std::terminate calls, which the runtime sets to its verbose
// one; with no exception ever allocated there is no type to name.
void (*__terminate_handler)() = std::abort;

}  // namespace __cxxabiv1
