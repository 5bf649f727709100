# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# tessera_exported_symbols(<var>): the names the library exports, from the
# lists beside this file (one name a line, # starts a comment), sorted. A
# change to a list reconfigures the build. Also read by check_symbols.cmake.
function(tessera_exported_symbols var)
  file(GLOB lists ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/*.txt)
  list(FILTER lists EXCLUDE REGEX "/CMakeLists\\.txt$")
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lists})
  endif()
  set(names "")
  foreach(list IN LISTS lists)
    file(STRINGS ${list} entries REGEX "^[^#]")
    list(APPEND names ${entries})
  endforeach()
  list(SORT names)
  set(${var} ${names} PARENT_SCOPE)
endfunction()
