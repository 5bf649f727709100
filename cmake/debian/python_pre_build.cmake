# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Run by cpack on the staged files after pre_build.cmake: the Python
# module, which is no versioned shared object, is checked for its hardening
# and stripped like the library.
include("${CMAKE_CURRENT_LIST_DIR}/check_and_strip.cmake")

file(GLOB_RECURSE staged LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/*/tessera.cpython-*.so")
foreach(file IN LISTS staged)
  tessera_check_and_strip("${file}" "${TESSERA_HARDEN_HINT}")
endforeach()
