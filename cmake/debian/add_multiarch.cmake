# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Run by cpack after it has written the packages. CMake's DEB generator has
# no Multi-Arch field, so each .deb is unpacked, given "Multi-Arch: same" and
# rebuilt with the same contents, owners and modes. Its Installed-Size is
# also counted again, as dpkg-gencontrol counts it: CPack follows the SONAME
# link and so counts the shared object twice.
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
  endif()
  # Each file and link its size in KiB, rounded up; each directory, the
  # top one included, 1 KiB.
  set(kib 1)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  foreach(entry IN LISTS entries)
    string(FIND "${entry}/" "${tree}/DEBIAN/" control_file)
    if(control_file EQUAL 0)
      continue()
    elseif(IS_SYMLINK "${entry}")
      file(READ_SYMLINK "${entry}" target)
      string(LENGTH "${target}" size)
    elseif(IS_DIRECTORY "${entry}")
      set(size 1024)
    else()
      file(SIZE "${entry}" size)
    endif()
    math(EXPR kib "${kib} + (${size} + 1023) / 1024")
  endforeach()
  string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+" "\\1Installed-Size: ${kib}"
    control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  execute_process(
    COMMAND dpkg-deb --root-owner-group -Zxz -b "${tree}" "${package}"
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
