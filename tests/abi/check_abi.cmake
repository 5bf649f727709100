# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Compares the ABI of LIBRARY (built with debug information) with BASELINE,
# the committed abidw description of the released ABI, and fails on any
# change that abidiff reports: sizes and layouts of the classes, virtual
# tables, function signatures, and removed or added exported symbols (an
# addition is only accepted with a deliberate update of the baseline, see
# update_baseline.sh). A function that turns from FUNC into an indirect
# function (IFUNC) of the same name and type is not a change to callers, and
# abidiff does not report it.
#
# With PROBE and PROBE_BASELINE, the same for the probe of the C functions'
# declared signatures (abi_probe.cmake), which still describes an indirect
# function's parameters where the library's debug information cannot.
set(pairs "${BASELINE}|${LIBRARY}")
if(PROBE)
  list(APPEND pairs "${PROBE_BASELINE}|${PROBE}")
endif()

set(failures "")
foreach(pair IN LISTS pairs)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 baseline)
  list(GET pair 1 object)
  # Without debug information abidiff would compare the symbol names only,
  # and pass.
  execute_process(
    COMMAND ${READELF} -S ${object}
    OUTPUT_VARIABLE sections
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT sections MATCHES "\\.debug_info")
    message(FATAL_ERROR "${object} has no debug information to compare; "
      "build it with -g (the dev or abi preset)")
  endif()
  execute_process(
    COMMAND ${ABIDIFF} --fail-no-debug-info ${baseline} ${object}
    OUTPUT_VARIABLE report
    ERROR_VARIABLE report
    RESULT_VARIABLE rc)
  if(rc STREQUAL "0")
    message(STATUS "ABI of ${object} matches ${baseline}")
    continue()
  endif()
  # abidiff's status is a bit set: 1 error, 2 usage error, 4 a change, 8 a
  # change that breaks callers.
  if(NOT rc MATCHES "^[0-9]+$" OR rc LESS 4)
    message(FATAL_ERROR "abidiff could not compare ${object} with "
      "${baseline} (status ${rc}):\n${report}")
  endif()
  string(APPEND failures "${object} differs from ${baseline} (abidiff "
    "status ${rc}):\n${report}\n")
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}If the change is intended, see "
    "tests/abi/update_baseline.sh and docs/packaging.md on what it means "
    "for the SONAME.")
endif()
