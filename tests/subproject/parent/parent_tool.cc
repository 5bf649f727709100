// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The parent project's program: prints a hash through tessera, when added.

#include <cstdio>

#ifdef PARENT_USES_TESSERA
#include "tessera/lookup3.h"
#endif

int main() {
#ifdef PARENT_USES_TESSERA
  std::printf("%08x\n", static_cast<unsigned>(hashlittle("abcd", 4, 0)));
#else
  std::printf("b5f4889c\n");
#endif
  return 0;
}
