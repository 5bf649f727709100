# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# The target's Debian multiarch tuple (x86_64-linux-gnu, aarch64-linux-gnu)
# and Debian architecture (amd64, arm64), taken from the compiler rather than
# from the machine running the build, so a cross build gets its own.
#
# With a tuple known, the library directory defaults to lib/<tuple> for every
# prefix, not only for /usr as GNUInstallDirs would have it: the packages are
# made from whatever build directory the user has, and must carry the
# multiarch layout however that directory was configured. Include this before
# GNUInstallDirs, and at top level only: a parent project owns its layout.
# -DCMAKE_INSTALL_LIBDIR=lib still chooses a plain layout.
set(TESSERA_MULTIARCH "${CMAKE_LIBRARY_ARCHITECTURE}")
if(NOT TESSERA_MULTIARCH)
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch
    OUTPUT_VARIABLE TESSERA_MULTIARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
endif()

set(TESSERA_DEB_ARCH "")
find_program(TESSERA_DPKG_ARCHITECTURE dpkg-architecture)
mark_as_advanced(TESSERA_DPKG_ARCHITECTURE)
if(TESSERA_MULTIARCH AND TESSERA_DPKG_ARCHITECTURE)
  # -t names the target; the warning that CC does not match it is expected
  # when cross-compiling and says nothing about the answer.
  execute_process(
    COMMAND ${TESSERA_DPKG_ARCHITECTURE} -t ${TESSERA_MULTIARCH}
      -qDEB_HOST_ARCH
    OUTPUT_VARIABLE TESSERA_DEB_ARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
endif()

if(TESSERA_MULTIARCH AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR "lib/${TESSERA_MULTIARCH}" CACHE PATH
    "Object code libraries (lib/<multiarch tuple> on multiarch systems)")
endif()
