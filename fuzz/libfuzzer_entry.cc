// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The libFuzzer entry point of one fuzz target. The build names the target
// function in TESSERA_FUZZ_TARGET, so every binary shares this file.

#include <cstddef>
#include <cstdint>

#include "targets.h"

#ifndef TESSERA_FUZZ_TARGET
#error "define TESSERA_FUZZ_TARGET as the target function to run"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  tessera_fuzz::TESSERA_FUZZ_TARGET(data, size);
  return 0;
}
