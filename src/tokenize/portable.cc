// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The portable path (kernels.h): the byte table, compiled once for every
// processor; the tests and the benchmarks call it on every architecture.

#include "tokenize/split_path.h"

namespace tessera::tokenize_internal {

TESSERA_DEFINE_SPLIT_PATH(PortablePath, )

}  // namespace tessera::tokenize_internal
