# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# The tools that the hardening check (tests/hardening/check_hardening.py)
# runs, for the tests and for the packaging step.
find_package(Python3 COMPONENTS Interpreter)
# The hardening check reads GNU readelf's and objdump's output; a clang build
# finds LLVM's tools first, which print other formats.
foreach(tool READELF OBJDUMP)
  set(TESSERA_${tool} "${CMAKE_${tool}}")
  if(TESSERA_${tool} MATCHES "llvm-")
    string(TOLOWER ${tool} name)
    find_program(TESSERA_GNU_${tool} ${name})
    mark_as_advanced(TESSERA_GNU_${tool})
    if(TESSERA_GNU_${tool})
      set(TESSERA_${tool} "${TESSERA_GNU_${tool}}")
    endif()
  endif()
endforeach()
