# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Runs the static consumer PROGRAM (under EMULATOR, a list, when given)
# after checking that it is statically linked and that every indirect
# function defined in ARCHIVE, local ones included, is one in PROGRAM too.
cmake_policy(VERSION 3.25)
execute_process(COMMAND ${READELF} -lW ${PROGRAM}
  OUTPUT_VARIABLE segments COMMAND_ERROR_IS_FATAL ANY)
if(segments MATCHES "INTERP|DYNAMIC")
  message(FATAL_ERROR "${PROGRAM} is not statically linked")
endif()

function(indirect_functions file var)
  execute_process(COMMAND ${READELF} -sW ${file}
    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "IFUNC +[A-Z]+ +DEFAULT +[0-9]+ +[^\n]+" found
    "${symbols}")
  list(TRANSFORM found REPLACE "^.* " "")
  list(REMOVE_DUPLICATES found)
  set(${var} ${found} PARENT_SCOPE)
endfunction()
indirect_functions(${ARCHIVE} library)
indirect_functions(${PROGRAM} program)
foreach(name IN LISTS library)
  if(NOT name IN_LIST program)
    message(FATAL_ERROR "${name} is an indirect function in ${ARCHIVE} but "
      "not in ${PROGRAM}")
  endif()
endforeach()
list(LENGTH library count)
message(STATUS "${count} indirect functions of the archive bound in the "
  "static program: ${library}")

execute_process(COMMAND ${EMULATOR} ${PROGRAM}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
message(STATUS "${out}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${EMULATOR} ${PROGRAM} ended with '${rc}'")
endif()
