# Compares the ABI of LIBRARY (built with debug information) with BASELINE,
# the committed abidw description of the released ABI, and fails on any
# change that abidiff reports: sizes and layouts of the classes, virtual
# tables, function signatures, and removed or added exported symbols (an
# addition is only accepted with a deliberate update of the baseline, see
# update_baseline.sh). A function that turns from FUNC into an indirect
# function (IFUNC) of the same name and type is not a change to callers, and
# abidiff does not report it.
# Without debug information abidiff would compare the symbol names only, and
# pass.
execute_process(
  COMMAND ${READELF} -S ${LIBRARY}
  OUTPUT_VARIABLE sections
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT sections MATCHES "\\.debug_info")
  message(FATAL_ERROR "${LIBRARY} has no debug information to compare; "
    "build it with -g (the dev or abi preset)")
endif()
execute_process(
  COMMAND ${ABIDIFF} --fail-no-debug-info ${BASELINE} ${LIBRARY}
  OUTPUT_VARIABLE report
  ERROR_VARIABLE report
  RESULT_VARIABLE rc)
if(rc STREQUAL "0")
  message(STATUS "ABI of ${LIBRARY} matches ${BASELINE}")
  return()
endif()
# abidiff's status is a bit set: 1 error, 2 usage error, 4 a change, 8 a
# change that breaks callers.
if(NOT rc MATCHES "^[0-9]+$" OR rc LESS 4)
  message(FATAL_ERROR "abidiff could not compare ${LIBRARY} with "
    "${BASELINE} (status ${rc}):\n${report}")
endif()
message(FATAL_ERROR "the ABI differs from ${BASELINE} (abidiff status "
  "${rc}):\n${report}\nIf the change is intended, see tests/abi/update_baseline.sh "
  "and the README on what it means for the SONAME.")
