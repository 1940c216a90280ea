# The Debian package, made with `cpack -G DEB` in the build tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nubo)
set(CPACK_PACKAGE_CONTACT "${NUBO_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pseudo-random clusters of objects for particle and N-body work")
# CPack puts the summary first; this is the extended description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "nubo writes a table of objects, one line each, with a position, a
velocity and a mass drawn from given intervals on a grid of hundredths.
The random source is seeded from the clock, so a table can be reproduced
by running nubo again under a frozen clock. nubo-seed finds the seed that
made a table and writes the table of any seed, no frozen clock needed.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# nubo_<version>_<arch>.deb, the name Debian tools expect, instead of CPack's
# nubo-<version>-Linux.deb.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps (dpkg-dev) derives Depends from the libraries the binary
# links; without it the package would silently depend on nothing, so name by
# hand what it derives for a g++ 12 build on Debian 12 (libm is part of libc6).
find_program(NUBO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NUBO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 11)")
endif()
include(CPack)
