# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Debian packages in the distribution's shape, one per install component:
#
#   libtessera<SOVERSION>  (component runtime, section libs, Multi-Arch: same)
#     the versioned shared object and its SONAME link; an ldconfig trigger and
#     a shlibs file, and no maintainer scripts, so that `dpkg -r` leaves
#     nothing behind (a postrm would keep the package in the rc state);
#   libtessera-dev  (component dev, section libdevel, Multi-Arch: same)
#     the headers, the .so link, the CMake package and tessera.pc; depends on
#     exactly the runtime package of the same version.
#
#   tessera-tools  (component tools, section utils, Multi-Arch: foreign)
#     the tessera command, its manual page and bash completion; depends on
#     exactly the runtime package of the same version. Made when the tool is
#     built (TESSERA_BUILD_TOOLS).
#
# The .tar.gz holds the whole install, as `cmake --install` lays it down.
set(TESSERA_RUNTIME_PACKAGE libtessera${PROJECT_VERSION_MAJOR})
set(TESSERA_DEB_DIR ${CMAKE_CURRENT_BINARY_DIR}/debian)
# No mail address is published for the project: whoever distributes the
# packages names themselves here (the lintian overrides explain the default).
set(TESSERA_PACKAGE_CONTACT "The tessera Authors <tessera@localhost>" CACHE
  STRING "Maintainer field of the Debian packages")

set(TESSERA_TOOL_FILE "")
if(TESSERA_BUILD_TOOLS)
  list(APPEND TESSERA_COMPONENTS tools)
  list(APPEND TESSERA_COMPONENT_PACKAGES tessera-tools)
  set(TESSERA_TOOL_FILE "$<TARGET_FILE:tessera_tool>")
endif()

# Packages of the same commit are the same bytes, wherever and whenever they
# are made, as Debian checks it: every time stamp in them (the changelog's
# date, the archive members' times and the files' times, clamped) is
# SOURCE_DATE_EPOCH, by default the time of the last commit. A tree outside
# version control without SOURCE_DATE_EPOCH gets the time it is configured.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TESSERA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE TESSERA_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
  if(NOT TESSERA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    string(TIMESTAMP TESSERA_SOURCE_DATE_EPOCH "%s" UTC)
    message(STATUS "Not a git checkout and no SOURCE_DATE_EPOCH: the "
      "packages are dated ${TESSERA_SOURCE_DATE_EPOCH}, now")
  endif()
endif()

# The Debian changelog of a native package, dated SOURCE_DATE_EPOCH.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${TESSERA_SOURCE_DATE_EPOCH}")
string(TIMESTAMP TESSERA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
configure_file(cmake/debian/changelog.in ${TESSERA_DEB_DIR}/changelog @ONLY)
# -n: no name and no time stamp in the gzip header.
execute_process(COMMAND gzip -9nc ${TESSERA_DEB_DIR}/changelog
  OUTPUT_FILE ${TESSERA_DEB_DIR}/changelog.gz
  COMMAND_ERROR_IS_FATAL ANY)

# Files only the packages carry. EXCLUDE_FROM_ALL keeps them out of a plain
# `cmake --install`; the per-component installs that CPack runs include them.
foreach(component package IN ZIP_LISTS
    TESSERA_COMPONENTS TESSERA_COMPONENT_PACKAGES)
  install(FILES cmake/debian/copyright ${TESSERA_DEB_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES cmake/debian/${component}.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME ${package}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# Control files of the runtime package. The symbols file (read by
# dpkg-shlibdeps in preference) and the shlibs line make packages built
# against this one depend on at least this version (see docs/packaging.md,
# "Versions and the ABI"); the symbols are the exported lists under tests/abi/.
file(WRITE ${TESSERA_DEB_DIR}/triggers "activate-noawait ldconfig\n")
file(WRITE ${TESSERA_DEB_DIR}/shlibs
  "libtessera ${PROJECT_VERSION_MAJOR} ${TESSERA_RUNTIME_PACKAGE} (>= ${PROJECT_VERSION})\n")
include(${CMAKE_CURRENT_SOURCE_DIR}/tests/abi/exported_symbols.cmake)
tessera_exported_symbols(TESSERA_SYMBOLS)
set(symbols
  "libtessera.so.${PROJECT_VERSION_MAJOR} ${TESSERA_RUNTIME_PACKAGE} #MINVER#\n")
string(APPEND symbols "* Build-Depends-Package: libtessera-dev\n")
foreach(name IN LISTS TESSERA_SYMBOLS)
  string(APPEND symbols " ${name}@Base ${PROJECT_VERSION}\n")
endforeach()
file(WRITE ${TESSERA_DEB_DIR}/symbols "${symbols}")

set(CPACK_PACKAGE_NAME tessera)
set(CPACK_PACKAGE_VENDOR "The tessera Authors")
set(CPACK_PACKAGE_CONTACT "${TESSERA_PACKAGE_CONTACT}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${TESSERA_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(TESSERA_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TESSERA_DEB_ARCH})
endif()
# CPack's own dpkg-shlibdeps run would also add ldconfig postinst/postrm
# scripts; the runtime package's Depends is computed in the project config
# file below instead.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${TESSERA_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  "${TESSERA_DEB_DIR}/shlibs;${TESSERA_DEB_DIR}/symbols;${TESSERA_DEB_DIR}/triggers")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"small building blocks: varints, lookup3 hashes, tokenizer, file sets
tessera is a small C++17 library of general-purpose building blocks: a
compact self-delimiting encoding of signed 64-bit integers, the lookup3
family of 32-bit hashes, a tokenizer that splits a text at a set of
delimiter bytes, and directory file sets that list the entries of a
directory by name prefix.

This package contains the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtessera-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "${TESSERA_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION
"small building blocks: varints, lookup3 hashes, tokenizer (development)
tessera is a small C++17 library of general-purpose building blocks: a
compact self-delimiting encoding of signed 64-bit integers, the lookup3
family of 32-bit hashes, a tokenizer that splits a text at a set of
delimiter bytes, and directory file sets that list the entries of a
directory by name prefix.

This package contains the headers (the codec and hash headers also compile
as C11), the static library, the CMake package tessera::tessera and the
pkg-config file.")

# The tool's Depends: the runtime package of this very version, then what
# the program needs of the system (computed in the project config file).
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tessera-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
"command-line tool for the tessera library: lookup3 hashes, vlong streams
tessera is a small C++17 library of general-purpose building blocks: a
compact self-delimiting encoding of signed 64-bit integers, the lookup3
family of 32-bit hashes, a tokenizer that splits a text at a set of
delimiter bytes, and directory file sets that list the entries of a
directory by name prefix.

This package contains the tessera command, which hashes files and keys and
checks lists of hashes, encodes, decodes and dumps vlong streams, splits
text into fields and lists file sets.")

# Read by cpack itself: the runtime package's Depends, from the built
# library. The pre-build script strips and checks the staged library; the
# post-build one adds the Multi-Arch field.
if(NOT TESSERA_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
  set(TESSERA_PACKAGE_REFUSAL
    "this build makes the static library alone (BUILD_SHARED_LIBS=OFF)")
elseif(TESSERA_HARDEN AND NOT CMAKE_BUILD_TYPE MATCHES "^(Debug|)$")
  set(TESSERA_PACKAGE_REFUSAL "")
else()
  set(TESSERA_PACKAGE_REFUSAL
    "this build is '${CMAKE_BUILD_TYPE}' with TESSERA_HARDEN=${TESSERA_HARDEN}")
endif()
configure_file(cmake/debian/CPackProjectConfig.cmake.in
  ${TESSERA_DEB_DIR}/CPackProjectConfig.cmake.genex @ONLY)
file(GENERATE OUTPUT ${TESSERA_DEB_DIR}/CPackProjectConfig.cmake
  INPUT ${TESSERA_DEB_DIR}/CPackProjectConfig.cmake.genex)
set(CPACK_PROJECT_CONFIG_FILE ${TESSERA_DEB_DIR}/CPackProjectConfig.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TesseraElfTools.cmake)
set(CPACK_TESSERA_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_TESSERA_HARDENING_CHECK
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/hardening/check_hardening.py)
set(CPACK_TESSERA_READELF "${TESSERA_READELF}")
set(CPACK_TESSERA_OBJDUMP "${TESSERA_OBJDUMP}")
set(CPACK_TESSERA_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_TESSERA_ARCH "${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_TESSERA_MULTIARCH "${TESSERA_MULTIARCH}")
set(CPACK_TESSERA_SOURCE_DATE_EPOCH "${TESSERA_SOURCE_DATE_EPOCH}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/pre_build.cmake)

# python3-tessera (component python, section python), when the Python module
# is built: the module and its stub for Debian's python3, whose version the
# package is bound to; it depends on exactly the runtime package of the same
# version, and on the libraries the runtime package needs (added by the
# project config file). Its module is hardened and stripped as the shared
# object is.
if(TESSERA_PYTHON_COMPONENT)
  set(python_package python3-tessera)
  install(FILES cmake/debian/copyright ${TESSERA_DEB_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${python_package}
    COMPONENT python EXCLUDE_FROM_ALL)
  install(FILES cmake/debian/python.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME ${python_package}
    COMPONENT python EXCLUDE_FROM_ALL)
  list(APPEND CPACK_COMPONENTS_ALL python)
  math(EXPR python_next "${TESSERA_PYTHON_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${python_package})
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "${TESSERA_RUNTIME_PACKAGE} (= ${PROJECT_VERSION}), python3 (>= ${TESSERA_PYTHON_VERSION_MAJOR}.${TESSERA_PYTHON_VERSION_MINOR}~), python3 (<< ${TESSERA_PYTHON_VERSION_MAJOR}.${python_next})")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
"Python 3 module for tessera: varints, lookup3 hashes, tokenizer
tessera is a small C++17 library of general-purpose building blocks: a
compact self-delimiting encoding of signed 64-bit integers, the lookup3
family of 32-bit hashes, a tokenizer that splits a text at a set of
delimiter bytes, and directory file sets that list the entries of a
directory by name prefix.

This package contains the Python 3 module tessera, which gives the same
bytes and hashes as the library, whole arrays in one call.")
  list(APPEND CPACK_PRE_BUILD_SCRIPTS
    ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/python_pre_build.cmake)
endif()
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/add_multiarch.cmake)
include(CPack)
