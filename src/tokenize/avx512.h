// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The x86-64 kernel of 64 bytes (AVX-512 with the byte instructions and the
// byte permutes): a bitmap of the whole set, for any set that the AVX2
// compares and run do not take.
//
// Contract: the kernel's mask64 and clear agree with the byte table on any
// set; it runs only once the processor has been checked for AVX-512 F, BW
// and VBMI, AVX2, BMI1 and POPCNT, and for an operating system that saves
// the registers.

#ifndef TESSERA_SRC_TOKENIZE_AVX512_H_
#define TESSERA_SRC_TOKENIZE_AVX512_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "tokenize/bits.h"
#include "tokenize/delimiter_set.h"
#include "tokenize/scan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define TESSERA_AVX512 \
  __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi,bmi,popcnt")))
#endif

namespace tessera::tokenize_internal {

#if defined(__x86_64__)

// b[a[i] % 64] for each byte i. The unmasked intrinsic leaves its unused
// operand undefined, which GCC 12 warns of wherever it is inlined; under a
// mask of all ones it compiles to the same unmasked permute.
TESSERA_AVX512 TESSERA_ALWAYS_INLINE __m512i permute_bytes(__m512i a,
                                                           __m512i b) {
  return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, a, b);
}

// The 64 bytes at `p`, read once into a register: left to itself the
// compiler folds the load into both instructions that use the block, the
// shift and the permute, and reads it twice.
TESSERA_AVX512 TESSERA_ALWAYS_INLINE __m512i load64(const char *p) {
  __m512i block = _mm512_loadu_si512(p);
  asm("" : "+v"(block));
  return block;
}

// Any set, by a bitmap of its 256 byte values in 32 bytes: a byte b is a
// delimiter when bit b % 8 of bitmap byte b / 8 is set. One permute looks up
// the bitmap byte by b / 8, a second the bit by b % 8 (a permute reads only
// the low six bits of its index), and a test of the two gives the mask:
// four operations per 64 bytes whatever the set, where the nibble tables
// take nine per 32.
class Avx512Bitmap : public AnySet {
 public:
  static constexpr const char *kName = "bitmap";
  TESSERA_AVX512 explicit Avx512Bitmap(const DelimiterSet &set) {
    // The bitmap twice: b / 8 is formed by a shift of 16-bit lanes, which
    // moves the next byte's lowest bit into bit 5 of the index, and both
    // halves of the table answer alike whatever that bit is.
    alignas(64) std::array<std::uint64_t, 8> table;
    for (std::size_t i = 0; i < 4; ++i) {
      table[i] = table[i + 4] = set.bits[i];
    }
    bitmap_ = _mm512_load_si512(table.data());
    bit_ = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ULL));
  }
  [[nodiscard]] TESSERA_AVX512 std::uint64_t mask64(const char *p) const {
    const __m512i block = load64(p);
    return _mm512_test_epi8_mask(row(block), bit(block));
  }
  // The four blocks' looked-up bytes and bits joined by one three-way
  // operation each, any & bits | rows, and tested once.
  [[nodiscard]] TESSERA_AVX512 bool clear(const char *p) const {
    __m512i block = load64(p);
    __m512i any = _mm512_and_si512(row(block), bit(block));
    for (std::size_t i = 64; i < kClearBytes; i += 64) {
      block = load64(p + i);
      any = _mm512_ternarylogic_epi64(any, row(block), bit(block), 0xF8);
    }
    return _mm512_test_epi8_mask(any, any) == 0;
  }

 private:
  // The bitmap byte of each byte value.
  [[nodiscard]] TESSERA_AVX512 TESSERA_ALWAYS_INLINE __m512i
  row(__m512i block) const {
    return permute_bytes(_mm512_srli_epi16(block, 3), bitmap_);
  }
  // 1 << (b % 8) for each byte value b.
  [[nodiscard]] TESSERA_AVX512 TESSERA_ALWAYS_INLINE __m512i
  bit(__m512i block) const {
    return permute_bytes(block, bit_);
  }

  __m512i bitmap_;
  __m512i bit_;
};

#endif  // defined(__x86_64__)

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_AVX512_H_
