# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# tessera_exported_symbols(<var>): the names the library exports, from the
# lists beside this file (one name a line, # starts a comment), sorted. A
# change to a list reconfigures the build.
function(tessera_exported_symbols var)
  file(GLOB lists ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/*.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lists})
  set(names "")
  foreach(list IN LISTS lists)
    file(STRINGS ${list} entries REGEX "^[^#]")
    list(APPEND names ${entries})
  endforeach()
  list(SORT names)
  set(${var} ${names} PARENT_SCOPE)
endfunction()
