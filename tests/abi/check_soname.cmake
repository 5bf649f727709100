# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

execute_process(
  COMMAND ${READELF} -d ${LIBRARY}
  OUTPUT_VARIABLE out
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIBRARY}")
endif()
if(NOT out MATCHES "\\(SONAME\\)[^\n]*\\[${EXPECTED_SONAME}\\]")
  message(FATAL_ERROR "SONAME is not ${EXPECTED_SONAME}:\n${out}")
endif()
