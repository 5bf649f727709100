# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# tessera_fuzz_targets(<var>): sets <var> to the names of the fuzz targets,
# in the order of their one list, fuzz/targets.inc; a change to that file
# configures the build again.
function(tessera_fuzz_targets var)
  set(list_file ${PROJECT_SOURCE_DIR}/fuzz/targets.inc)
  set(entry "^TESSERA_FUZZ_ENTRY\\(([a-z0-9_]+)\\)$")
  file(STRINGS ${list_file} names REGEX "${entry}")
  list(TRANSFORM names REPLACE "${entry}" "\\1")
  if(NOT names)
    message(FATAL_ERROR "${list_file} lists no fuzz target")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  set(${var} ${names} PARENT_SCOPE)
endfunction()
