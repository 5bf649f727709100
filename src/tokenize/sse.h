// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The x86-64 kernels of 16 bytes: compares of up to four delimiters (SSE2,
// every x86-64 processor) and the nibble tables for any set (SSSE3).
//
// Contract: each kernel's mask64 and clear agree with the byte table on the
// sets it is given; the SSSE3 one runs only once the processor has been
// checked for SSSE3.

#ifndef TESSERA_SRC_TOKENIZE_SSE_H_
#define TESSERA_SRC_TOKENIZE_SSE_H_

#include <cstddef>
#include <cstdint>

#include "tokenize/bits.h"
#include "tokenize/delimiter_set.h"
#include "tokenize/scan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define TESSERA_SSSE3 __attribute__((target("ssse3")))
#endif

namespace tessera::tokenize_internal {

#if defined(__x86_64__)

// Whether none of the kClearBytes bytes at `p` is a delimiter, for a kernel
// whose `found(q)` is non-zero in exactly the delimiter bytes of the 16 bytes
// at q. Two ORs run side by side and the loop is unrolled, so that the steps
// wait neither on one chain nor on a taken branch each.
template <class Kernel>
TESSERA_ALWAYS_INLINE bool sse_clear(const Kernel &kernel, const char *p) {
  __m128i even = kernel.found(p);
  __m128i odd = kernel.found(p + 16);
#pragma GCC unroll 16
  for (std::size_t i = 32; i < kClearBytes; i += 32) {
    even = _mm_or_si128(even, kernel.found(p + i));
    odd = _mm_or_si128(odd, kernel.found(p + i + 16));
  }
  const __m128i none =
      _mm_cmpeq_epi8(_mm_or_si128(even, odd), _mm_setzero_si128());
  return _mm_movemask_epi8(none) == 0xFFFF;
}

// The mask of the 16 bytes at `p` from the kernel's `found`.
template <class Kernel>
TESSERA_ALWAYS_INLINE std::uint64_t sse_mask16(const Kernel &kernel,
                                               const char *p) {
  const __m128i outside = _mm_cmpeq_epi8(kernel.found(p), _mm_setzero_si128());
  return ~static_cast<std::uint32_t>(_mm_movemask_epi8(outside)) & 0xFFFFU;
}

// kSize (1 to 4) distinct delimiters, one 16-byte compare per delimiter.
// SSE2 is part of every x86-64 processor.
template <int kSize>
class Sse2Compare : public CompareSets<kSize> {
 public:
  explicit Sse2Compare(const DelimiterSet &set) {
    for (int i = 0; i < kSize; ++i) {
      delim_[i] = _mm_set1_epi8(static_cast<char>(set.distinct[i]));
    }
  }
  [[nodiscard]] std::uint64_t mask64(const char *p) const {
    return mask16(p) | mask16(p + 16) << 16U | mask16(p + 32) << 32U |
           mask16(p + 48) << 48U;
  }
  [[nodiscard]] bool clear(const char *p) const { return sse_clear(*this, p); }
  // All ones in the delimiter bytes of the 16 bytes at `p`.
  [[nodiscard]] __m128i found(const char *p) const {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i hits = _mm_cmpeq_epi8(block, delim_[0]);
    for (int i = 1; i < kSize; ++i) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, delim_[i]));
    }
    return hits;
  }

 private:
  [[nodiscard]] std::uint64_t mask16(const char *p) const {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(found(p)));
  }
  // A plain array: as a template argument __m128i would lose its vector
  // attributes.
  __m128i delim_[kSize];  // NOLINT(modernize-avoid-c-arrays)
};

// Any set, by the nibble tables: per 16 bytes two look-ups of the row, one
// of the bit, a test and a move of the mask, whatever the size of the set.
class Ssse3Nibble : public AnySet {
 public:
  static constexpr const char *kName = "nibble";

  TESSERA_SSSE3 explicit Ssse3Nibble(const DelimiterSet &set)
      : Ssse3Nibble(NibbleTables(set)) {}
  TESSERA_SSSE3 explicit Ssse3Nibble(const NibbleTables &tables)
      : lower_(load(tables.lower.data())),
        upper_(load(tables.upper.data())),
        bit_(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64,
                           -128)) {}
  [[nodiscard]] TESSERA_SSSE3 std::uint64_t mask64(const char *p) const {
    return sse_mask16(*this, p) | sse_mask16(*this, p + 16) << 16U |
           sse_mask16(*this, p + 32) << 32U | sse_mask16(*this, p + 48) << 48U;
  }
  [[nodiscard]] TESSERA_SSSE3 bool clear(const char *p) const {
    return sse_clear(*this, p);
  }
  // Non-zero in the delimiter bytes of the 16 bytes at `p`: the bit the high
  // nibble names in the row the low nibble picks.
  [[nodiscard]] TESSERA_SSSE3 __m128i found(const char *p) const {
    const __m128i block = load(p);
    // A shuffle yields zero where the index has its top bit set, so each
    // table answers only for its own half of the byte values.
    const __m128i row = _mm_or_si128(
        _mm_shuffle_epi8(lower_, block),
        _mm_shuffle_epi8(upper_, _mm_xor_si128(block, _mm_set1_epi8(-128))));
    const __m128i high =
        _mm_and_si128(_mm_srli_epi16(block, 4), _mm_set1_epi8(15));
    return _mm_and_si128(row, _mm_shuffle_epi8(bit_, high));
  }

 private:
  TESSERA_SSSE3 static __m128i load(const void *p) {
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
  }
  __m128i lower_;
  __m128i upper_;
  __m128i bit_;
};

#endif  // defined(__x86_64__)

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_SSE_H_
