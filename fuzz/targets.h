// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The fuzz targets, one per facility. Each runs the facility on values drawn
// from `data` and checks every result against a model of its own; a failed
// check goes through TESSERA_FUZZ_CHECK (check.h). Any input is valid.

#ifndef TESSERA_FUZZ_TARGETS_H_
#define TESSERA_FUZZ_TARGETS_H_

#include <cstddef>
#include <cstdint>

namespace tessera_fuzz {

void vlong_one_input(const std::uint8_t *data, std::size_t size);
void fileset_one_input(const std::uint8_t *data, std::size_t size);
void hashes_one_input(const std::uint8_t *data, std::size_t size);
void tokenizer_one_input(const std::uint8_t *data, std::size_t size);

}  // namespace tessera_fuzz

#endif  // TESSERA_FUZZ_TARGETS_H_
