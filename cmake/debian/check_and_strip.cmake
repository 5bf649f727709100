# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# What the cpack scripts before archiving do to each staged ELF file: check
# its hardening (a package is what users install, and it is made from
# hardened code only, whatever build directory it came from), then strip it
# as the distribution strips it: symbols not needed for relocation, the
# compiler's .comment and .note. The check comes first, since it follows the
# resolvers through the symbol table. `hint` ends the message of a file that
# is not hardened.
function(tessera_check_and_strip file hint)
  execute_process(
    COMMAND "${CPACK_TESSERA_PYTHON}" "${CPACK_TESSERA_HARDENING_CHECK}"
      --readelf "${CPACK_TESSERA_READELF}" --objdump "${CPACK_TESSERA_OBJDUMP}"
      --arch "${CPACK_TESSERA_ARCH}" "${file}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file} is not hardened${hint}:\n${out}")
  endif()
  execute_process(
    COMMAND "${CPACK_TESSERA_OBJCOPY}" --strip-unneeded
      --remove-section=.comment --remove-section=.note "${file}"
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The advice for a library or module built without hardening.
set(TESSERA_HARDEN_HINT
  " (configure the build with -DTESSERA_HARDEN=ON before packaging)")
