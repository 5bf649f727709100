// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The AVX2 path (kernels.h): its shaped kernels and nibble tables, and the
// compares' and the run's splits that the AVX-512 path borrows.

#include "tokenize/split_path.h"

#if defined(__x86_64__)

namespace tessera::tokenize_internal {

TESSERA_DEFINE_SPLIT_PATH(Avx2Path, TESSERA_AVX2)

}  // namespace tessera::tokenize_internal

#endif  // defined(__x86_64__)
