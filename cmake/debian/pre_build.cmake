# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Run by cpack on the staged files, before it archives them. Shared objects
# and programs are checked for their hardening and stripped
# (check_and_strip.cmake). Static libraries lose their debug information,
# .comment and .note, and keep no time stamps or owners.
include("${CMAKE_CURRENT_LIST_DIR}/check_and_strip.cmake")

file(GLOB_RECURSE staged LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/*.so.*")
set(checked 0)
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  # The packages carry the multiarch layout; a build directory whose cache
  # holds another libdir (one configured with an older tree, or by choice)
  # does not make them.
  if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_TESSERA_MULTIARCH AND
      NOT file MATCHES "/usr/lib/${CPACK_TESSERA_MULTIARCH}/[^/]+$")
    message(FATAL_ERROR "${file} is not in the multiarch libdir "
      "usr/lib/${CPACK_TESSERA_MULTIARCH}: configure the build with "
      "-DCMAKE_INSTALL_LIBDIR=lib/${CPACK_TESSERA_MULTIARCH} (or afresh) "
      "before packaging")
  endif()
  tessera_check_and_strip("${file}" "${TESSERA_HARDEN_HINT}")
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no shared object staged under "
    "'${CPACK_TEMPORARY_DIRECTORY}' to strip and check")
endif()
message(STATUS "checked the hardening of and stripped ${checked} shared object(s)")

# The programs, checked and stripped the same way.
file(GLOB_RECURSE staged_programs LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER staged_programs INCLUDE REGEX "/usr/bin/[^/]+$")
foreach(file IN LISTS staged_programs)
  tessera_check_and_strip("${file}" "")
endforeach()

file(GLOB_RECURSE archives LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/*.a")
foreach(file IN LISTS archives)
  execute_process(
    COMMAND "${CPACK_TESSERA_OBJCOPY}" --strip-debug
      --remove-section=.comment --remove-section=.note
      --enable-deterministic-archives "${file}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
