# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Checks which file-set constructors two probe objects call (see
# binds_modifiable.cc and binds_constant.cc): MODIFIABLE must refer to the
# exported constructors from modifiable strings and contain nothing of the
# inline ones for constant strings; CONSTANT must contain those, or the first
# check could not tell.
function(symbols_of object out)
  execute_process(
    COMMAND ${NM} --demangle ${object}
    OUTPUT_VARIABLE text
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(string_type "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >")

symbols_of(${MODIFIABLE} modifiable)
symbols_of(${CONSTANT} constant)
foreach(class FileSet ReadFileSet)
  set(exported "U ${class}::${class}(${string_type}&, ${string_type}&)")
  set(inline "${class}::${class}(${string_type} const&, ${string_type} const&)")
  string(FIND "${modifiable}" "${exported}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "modifiable strings do not call the exported ${class} constructor:\n${modifiable}")
  endif()
  string(FIND "${modifiable}" "${inline}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "modifiable strings call the inline ${class} constructor:\n${modifiable}")
  endif()
  string(FIND "${constant}" "${inline}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "constant strings do not show the inline ${class} constructor:\n${constant}")
  endif()
endforeach()
message(STATUS "modifiable strings bind to the exported constructors")
