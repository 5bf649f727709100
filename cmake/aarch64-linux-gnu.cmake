# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Cross build for 64-bit Arm Linux with Debian's cross compilers
# (g++-aarch64-linux-gnu), whose target libraries live under
# /usr/aarch64-linux-gnu. Test programs run under user-mode emulation
# (qemu-user), so ctest works as on the build machine:
#
#   cmake --workflow --preset aarch64

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TESSERA_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TESSERA_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TESSERA_TARGET_TRIPLE}-g++)
# The ABI checks read the target's symbol table and dynamic section.
set(CMAKE_NM ${TESSERA_TARGET_TRIPLE}-nm)
set(CMAKE_READELF ${TESSERA_TARGET_TRIPLE}-readelf)

# Libraries, headers and packages come from the target's tree only, so that
# nothing built for the build machine (its GoogleTest, say) is picked up;
# programs are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${TESSERA_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L points the emulator's dynamic loader at the target's libc and libstdc++.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${TESSERA_TARGET_TRIPLE})
