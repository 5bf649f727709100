# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# tessera_harden(target): hardening as the distribution builds its own
# libraries: a stack protector where a function has a stack array, checked
# string and memory calls in optimised builds, branch-target instructions at
# function entries (on aarch64 also signed return addresses), and a
# read-only relocation table resolved at load time. Applied to the library
# and to whatever is measured next to it (bench/), so that both pay the same.
# tests/hardening/ checks the result in the built library.
function(tessera_harden target)
  target_compile_options(${target} PRIVATE -fstack-protector-strong
    $<$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},x86_64>:-fcf-protection>
    $<$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},aarch64>:-mbranch-protection=standard>)
  target_compile_definitions(${target} PRIVATE
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_link_options(${target} PRIVATE "LINKER:-z,relro" "LINKER:-z,now")
endfunction()
