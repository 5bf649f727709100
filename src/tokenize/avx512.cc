// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The AVX-512 path (kernels.h): the bitmap, and the entry points that take
// the AVX2 path's compares and run.

#include "tokenize/split_path.h"

#if defined(__x86_64__)

namespace tessera::tokenize_internal {

TESSERA_DEFINE_SPLIT_PATH(Avx512Path, TESSERA_AVX512)

}  // namespace tessera::tokenize_internal

#endif  // defined(__x86_64__)
