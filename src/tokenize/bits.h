// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// What the delimiter set, the scan and the kernels share below them: the
// clear of a few whole vectors of memory and the count of the bits of a word.
// Everything here is force-inlined (base/attributes.h): the scan's templates
// are inlined into an entry point that carries an instruction set's target
// attribute, and the kernels into them in turn.

#ifndef TESSERA_SRC_TOKENIZE_BITS_H_
#define TESSERA_SRC_TOKENIZE_BITS_H_

#include <cstddef>
#include <cstdint>

#include "base/attributes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace tessera::tokenize_internal {

// Clears the kBytes (a multiple of 16) bytes at `p` with vector stores of a
// value the compiler cannot see: seen as a constant, GCC merges the stores
// back into a memset, whose string instruction's start-up costs more than a
// short call's whole scan.
template <std::size_t kBytes>
TESSERA_ALWAYS_INLINE void clear_bytes(void *p) {
  static_assert(kBytes % 16 == 0, "whole vectors");
  auto *bytes = static_cast<unsigned char *>(p);
#if defined(__x86_64__)
  __m128i zero = _mm_setzero_si128();
  for (std::size_t i = 0; i < kBytes; i += 16) {
    asm("" : "+x"(zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes + i), zero);
  }
#elif defined(__aarch64__)
  uint8x16_t zero = vdupq_n_u8(0);
  for (std::size_t i = 0; i < kBytes; i += 16) {
    asm("" : "+w"(zero));
    vst1q_u8(bytes + i, zero);
  }
#else
  for (std::size_t i = 0; i < kBytes; ++i) bytes[i] = 0;
#endif
}

// Written out rather than a builtin, which without the instruction may
// become a library call; compilers turn this form into the instruction
// where the target has it.
TESSERA_ALWAYS_INLINE unsigned popcount64(std::uint64_t x) {
  x -= (x >> 1U) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2U) & 0x3333333333333333ULL);
  x = (x + (x >> 4U)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56U);
}

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_BITS_H_
