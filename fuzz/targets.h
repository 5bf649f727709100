// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The fuzz targets' functions, one per target of targets.inc. Each runs its
// facility on values drawn from `data` and checks every result against a
// model of its own; a failed check goes through TESSERA_FUZZ_CHECK
// (check.h). Any input is valid.

#ifndef TESSERA_FUZZ_TARGETS_H_
#define TESSERA_FUZZ_TARGETS_H_

#include <cstddef>
#include <cstdint>

namespace tessera_fuzz {

#define TESSERA_FUZZ_ENTRY(name) \
  void name##_one_input(const std::uint8_t *data, std::size_t size);
#include "targets.inc"
#undef TESSERA_FUZZ_ENTRY

}  // namespace tessera_fuzz

#endif  // TESSERA_FUZZ_TARGETS_H_
