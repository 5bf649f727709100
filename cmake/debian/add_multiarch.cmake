# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Run by cpack after it has written the packages. CMake's DEB generator has
# no Multi-Arch field, so each .deb is unpacked, given "Multi-Arch: same" and
# rebuilt with the same contents, owners and modes.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.d")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${tree}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  # The tool serves a system of any architecture; the libraries are
  # installed side by side for each.
  set(multiarch same)
  if(package MATCHES "/tessera-tools_[^/]*$")
    set(multiarch foreign)
  endif()
  if(NOT control MATCHES "(^|\n)Multi-Arch:")
    string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*)"
      "\\1\\2\nMulti-Arch: ${multiarch}" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()
  execute_process(
    COMMAND dpkg-deb --root-owner-group -Zxz -b "${tree}" "${package}"
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
