# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Run by cpack on the staged files after pre_build.cmake: the Python
# module, which is no versioned shared object, is checked for its hardening
# and stripped like the library.
file(GLOB_RECURSE staged LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/*/tessera.cpython-*.so")
foreach(file IN LISTS staged)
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
