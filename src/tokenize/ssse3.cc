// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The SSSE3 path (kernels.h): the nibble tables, and the entry points that
// take the SSE2 path's compares.

#include "tokenize/split_path.h"

#if defined(__x86_64__)

namespace tessera::tokenize_internal {

TESSERA_DEFINE_SPLIT_PATH(Ssse3Path, TESSERA_SSSE3)

}  // namespace tessera::tokenize_internal

#endif  // defined(__x86_64__)
