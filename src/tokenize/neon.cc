// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The aarch64 path (kernels.h): the NEON compares and the byte table.

#include "tokenize/split_path.h"

#if defined(__aarch64__)

namespace tessera::tokenize_internal {

TESSERA_DEFINE_SPLIT_PATH(NeonPath, )

}  // namespace tessera::tokenize_internal

#endif  // defined(__aarch64__)
