/* SPDX-License-Identifier: MIT
   Copyright 2026 The tessera Authors.

   Compiles the public header as C11 and calls through it, so that C callers
   keep working. */

#include "tessera/lookup3.h"

uint32_t lookup3_hashlittle_from_c(const void *key, size_t length,
                                   uint32_t initval);

uint32_t lookup3_hashlittle_from_c(const void *key, size_t length,
                                   uint32_t initval) {
  return hashlittle(key, length, initval);
}
