// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The kernel of every processor: the byte table.
//
// Contract: classifies any set exactly, one look-up per byte, and reads only
// the bytes its methods name.

#ifndef TESSERA_SRC_TOKENIZE_PORTABLE_H_
#define TESSERA_SRC_TOKENIZE_PORTABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "tokenize/delimiter_set.h"
#include "tokenize/scan.h"

namespace tessera::tokenize_internal {

// Any set on any processor: one table look-up per byte.
class TableKernel : public AnySet {
 public:
  static constexpr const char *kName = "table";

  explicit TableKernel(const DelimiterSet &set) { fill_members(set, &member_); }
  [[nodiscard]] std::uint64_t mask64(const char *p) const {
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 64; ++i) {
      mask |= std::uint64_t{member_[static_cast<unsigned char>(p[i])]} << i;
    }
    return mask;
  }
  [[nodiscard]] bool clear(const char *p) const {
    unsigned any = 0;
    for (std::size_t i = 0; i < kClearBytes; ++i) {
      any |= member_[static_cast<unsigned char>(p[i])];
    }
    return any == 0;
  }

 private:
  std::array<std::uint8_t, 256> member_;
};

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_PORTABLE_H_
