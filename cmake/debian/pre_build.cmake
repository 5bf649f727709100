# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Run by cpack on the staged files, before it archives them. Shared objects
# are checked for their hardening (a package is what users install, and it
# is made from a hardened library only, whatever build directory it came
# from), then stripped as the distribution strips them: symbols not needed
# for relocation, the compiler's .comment and .note. The check comes first,
# since it follows the resolvers through the symbol table. Static libraries
# lose their debug information, .comment and .note, and keep no time stamps
# or owners.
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
  execute_process(
    COMMAND "${CPACK_TESSERA_PYTHON}" "${CPACK_TESSERA_HARDENING_CHECK}"
      --readelf "${CPACK_TESSERA_READELF}" --objdump "${CPACK_TESSERA_OBJDUMP}"
      --arch "${CPACK_TESSERA_ARCH}" "${file}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file} is not hardened (configure the build with "
      "-DTESSERA_HARDEN=ON before packaging):\n${out}")
  endif()
  execute_process(
    COMMAND "${CPACK_TESSERA_OBJCOPY}" --strip-unneeded
      --remove-section=.comment --remove-section=.note "${file}"
    COMMAND_ERROR_IS_FATAL ANY)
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
  execute_process(
    COMMAND "${CPACK_TESSERA_PYTHON}" "${CPACK_TESSERA_HARDENING_CHECK}"
      --readelf "${CPACK_TESSERA_READELF}" --objdump "${CPACK_TESSERA_OBJDUMP}"
      --arch "${CPACK_TESSERA_ARCH}" "${file}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file} is not hardened:\n${out}")
  endif()
  execute_process(
    COMMAND "${CPACK_TESSERA_OBJCOPY}" --strip-unneeded
      --remove-section=.comment --remove-section=.note "${file}"
    COMMAND_ERROR_IS_FATAL ANY)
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
