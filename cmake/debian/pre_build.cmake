# Run by cpack on the staged files, before it archives them. Shared objects
# are stripped as the distribution strips them (symbols not needed for
# relocation, the compiler's .comment and .note), then checked for their
# hardening: a package is what users install, and it is made from a
# hardened library only, whatever build directory it came from.
file(GLOB_RECURSE staged LIST_DIRECTORIES false
  "${CPACK_TEMPORARY_DIRECTORY}/*.so.*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  execute_process(
    COMMAND "${CPACK_TESSERA_OBJCOPY}" --strip-unneeded
      --remove-section=.comment --remove-section=.note "${file}"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND "${CPACK_TESSERA_PYTHON}" "${CPACK_TESSERA_HARDENING_CHECK}"
      --readelf "${CPACK_TESSERA_READELF}" --objdump "${CPACK_TESSERA_OBJDUMP}"
      --arch "${CPACK_TESSERA_ARCH}" "${file}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file} is not hardened (configure the build with "
      "-DTESSERA_HARDEN=ON before packaging):\n${out}")
  endif()
endforeach()
