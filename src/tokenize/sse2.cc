// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The SSE2 path (kernels.h), every x86-64 processor's: its compares, the
// byte table, and the compares' splits that the SSSE3 path borrows.

#include "tokenize/split_path.h"

#if defined(__x86_64__)

namespace tessera::tokenize_internal {

TESSERA_DEFINE_SPLIT_PATH(Sse2Path, )

}  // namespace tessera::tokenize_internal

#endif  // defined(__x86_64__)
