// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The aarch64 kernels (NEON, every aarch64 processor): compares of up to
// four delimiters; larger sets take the byte table.
//
// Contract: each kernel's mask64 and clear agree with the byte table on the
// sets it is given.

#ifndef TESSERA_SRC_TOKENIZE_NEON_H_
#define TESSERA_SRC_TOKENIZE_NEON_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "tokenize/bits.h"
#include "tokenize/delimiter_set.h"
#include "tokenize/scan.h"

#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace tessera::tokenize_internal {

#if defined(__aarch64__)

// NEON has no move of one bit per byte into a general register: each byte
// of a compare result keeps the bit of its place within 8 bytes, and three
// rounds of pairwise additions sum the 64 bytes into the 8 bytes of the mask.
TESSERA_ALWAYS_INLINE std::uint64_t neon_mask64(uint8x16_t m0, uint8x16_t m1,
                                                uint8x16_t m2, uint8x16_t m3) {
  const uint8x16_t bit =
      vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201ULL));
  const uint8x16_t m01 = vpaddq_u8(vandq_u8(m0, bit), vandq_u8(m1, bit));
  const uint8x16_t m23 = vpaddq_u8(vandq_u8(m2, bit), vandq_u8(m3, bit));
  const uint8x16_t m0123 = vpaddq_u8(m01, m23);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(m0123, m0123)), 0);
}

// The mask of the 64 bytes at `p` by the kernel's `hits`, which marks the
// delimiters of 16 bytes with all ones.
template <class Kernel>
TESSERA_ALWAYS_INLINE std::uint64_t neon_mask64(const Kernel &kernel,
                                                const char *p) {
  const auto *u = reinterpret_cast<const std::uint8_t *>(p);
  return neon_mask64(kernel.hits(vld1q_u8(u)), kernel.hits(vld1q_u8(u + 16)),
                     kernel.hits(vld1q_u8(u + 32)),
                     kernel.hits(vld1q_u8(u + 48)));
}

// Whether none of the kClearBytes bytes at `p` is a delimiter, by the
// kernel's `hits`, two ORs side by side as on x86-64.
template <class Kernel>
TESSERA_ALWAYS_INLINE bool neon_clear(const Kernel &kernel, const char *p) {
  const auto *u = reinterpret_cast<const std::uint8_t *>(p);
  uint8x16_t even = kernel.hits(vld1q_u8(u));
  uint8x16_t odd = kernel.hits(vld1q_u8(u + 16));
#pragma GCC unroll 16
  for (std::size_t i = 32; i < kClearBytes; i += 32) {
    even = vorrq_u8(even, kernel.hits(vld1q_u8(u + i)));
    odd = vorrq_u8(odd, kernel.hits(vld1q_u8(u + i + 16)));
  }
  return vmaxvq_u8(vorrq_u8(even, odd)) == 0;
}

// kSize (1 to 4) distinct delimiters, one 16-byte compare per delimiter.
// NEON is part of every aarch64 processor.
template <int kSize>
class NeonCompare : public CompareSets<kSize> {
 public:
  explicit NeonCompare(const DelimiterSet &set) {
    for (int i = 0; i < kSize; ++i) delim_[i] = vdupq_n_u8(set.distinct[i]);
  }
  [[nodiscard]] std::uint64_t mask64(const char *p) const {
    return neon_mask64(*this, p);
  }
  [[nodiscard]] bool clear(const char *p) const { return neon_clear(*this, p); }
  [[nodiscard]] uint8x16_t hits(uint8x16_t block) const {
    uint8x16_t hits = vceqq_u8(block, delim_[0]);
    for (int i = 1; i < kSize; ++i) {
      hits = vorrq_u8(hits, vceqq_u8(block, delim_[i]));
    }
    return hits;
  }

 private:
  std::array<uint8x16_t, kSize> delim_;
};

#endif  // defined(__aarch64__)

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_NEON_H_
