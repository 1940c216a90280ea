# Windows x86-64 with Debian's mingw-w64 (g++-mingw-w64-x86-64), posix
# threads flavour:
#   cmake -S . -B build-windows --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
# The processor is named, so that the x86-64 pieces (the AVX2 entry finder)
# are chosen as on Linux; a plain cross configure leaves it empty.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(NUBO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NUBO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NUBO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NUBO_MINGW_TRIPLET}-windres)

# Headers and libraries come from the mingw sysroot alone: the build
# machine's /usr/include holds glibc's headers, which break a Windows build
# (Boost found there brings them in). Programs (python3, gzip) are the build
# machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${NUBO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
