// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The x86-64 kernels of 32 bytes (AVX2 with BMI1): compares of one or two
// bytes, a run of consecutive values with or without a lone byte, the
// candidates of each low nibble and one more byte, and the nibble tables.
//
// Contract: each kernel's mask64 and clear agree with the byte table on
// every set its `fits` accepts (on any set where it has no `fits`); none
// runs before the processor has been checked for AVX2 and BMI1.

#ifndef TESSERA_SRC_TOKENIZE_AVX2_H_
#define TESSERA_SRC_TOKENIZE_AVX2_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tokenize/bits.h"
#include "tokenize/delimiter_set.h"
#include "tokenize/scan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define TESSERA_AVX2 __attribute__((target("avx2,bmi")))
#endif

namespace tessera::tokenize_internal {

#if defined(__x86_64__)

// The 32 bytes at `p`, read once into a register. Left to itself the
// compiler folds the load into each instruction that uses the block, so that
// a kernel testing it twice or more reads it as many times, and reads are
// what bound these loops.
TESSERA_AVX2 TESSERA_ALWAYS_INLINE __m256i load_once(const char *p) {
  __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  asm("" : "+x"(block));
  return block;
}

// As sse_clear, for kernels whose `found` covers 32 bytes.
template <class Kernel>
TESSERA_AVX2 TESSERA_ALWAYS_INLINE bool avx2_clear(const Kernel &kernel,
                                                   const char *p) {
  __m256i even = kernel.found(p);
  __m256i odd = kernel.found(p + 32);
#pragma GCC unroll 8
  for (std::size_t i = 64; i < kClearBytes; i += 64) {
    // Each step taken in order: scheduled all at once its values outnumber
    // the registers, and the spills cost more reads and writes than the
    // processor's own reordering needs.
    asm("" : "+x"(even), "+x"(odd));
    even = _mm256_or_si256(even, kernel.found(p + i));
    odd = _mm256_or_si256(odd, kernel.found(p + i + 32));
  }
  const __m256i any = _mm256_or_si256(even, odd);
  return _mm256_testz_si256(any, any) != 0;
}

// The two methods of every AVX2 kernel, from the `found(p)` of `Kernel`:
// all ones in the delimiter bytes of 32 bytes when kAllOnes (compares), any
// non-zero value there otherwise (table look-ups), which one more compare
// turns into a mask.
template <class Kernel, bool kAllOnes>
class Avx2Kernel {
 public:
  [[nodiscard]] TESSERA_AVX2 std::uint64_t mask64(const char *p) const {
    return mask32(p) | mask32(p + 32) << 32U;
  }
  [[nodiscard]] TESSERA_AVX2 bool clear(const char *p) const {
    return avx2_clear(kernel(), p);
  }

 private:
  [[nodiscard]] const Kernel &kernel() const {
    return static_cast<const Kernel &>(*this);
  }
  [[nodiscard]] TESSERA_AVX2 TESSERA_ALWAYS_INLINE std::uint64_t mask32(
      const char *p) const {
    const __m256i found = kernel().found(p);
    if (kAllOnes) {
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
    }
    const __m256i outside = _mm256_cmpeq_epi8(found, _mm256_setzero_si256());
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(outside)) &
           0xFFFFFFFFU;
  }
};

// kSize (1 or 2) distinct delimiters, one 32-byte compare per delimiter.
template <int kSize>
class Avx2Compare : public Avx2Kernel<Avx2Compare<kSize>, true>,
                    public CompareSets<kSize> {
 public:
  TESSERA_AVX2 explicit Avx2Compare(const DelimiterSet &set) {
    for (int i = 0; i < kSize; ++i) {
      delim_[i] = _mm256_set1_epi8(static_cast<char>(set.distinct[i]));
    }
  }
  // All ones in the delimiter bytes of the 32 bytes at `p`.
  [[nodiscard]] TESSERA_AVX2 __m256i found(const char *p) const {
    const __m256i block =
        kSize == 1 ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p))
                   : load_once(p);
    __m256i hits = _mm256_cmpeq_epi8(block, delim_[0]);
    for (int i = 1; i < kSize; ++i) {
      hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(block, delim_[i]));
    }
    return hits;
  }

 private:
  __m256i delim_[kSize];  // NOLINT(modernize-avoid-c-arrays)
};

// A 16-byte table in both lanes: the 32-byte shuffle looks up within each
// lane.
TESSERA_AVX2 inline __m256i load_twice(const void *p) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(static_cast<const __m128i *>(p)));
}

// The nibble tables 32 bytes at a time; the shuffle looks up within each
// 16-byte lane, so both lanes hold the same tables.
class Avx2Nibble : public Avx2Kernel<Avx2Nibble, false>, public AnySet {
 public:
  static constexpr const char *kName = "nibble";

  TESSERA_AVX2 explicit Avx2Nibble(const DelimiterSet &set)
      : Avx2Nibble(NibbleTables(set)) {}
  TESSERA_AVX2 explicit Avx2Nibble(const NibbleTables &tables)
      : lower_(load_twice(tables.lower.data())),
        upper_(load_twice(tables.upper.data())),
        bit_(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32,
                              64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                              8, 16, 32, 64, -128)) {}
  // Non-zero in the delimiter bytes of the 32 bytes at `p`.
  [[nodiscard]] TESSERA_AVX2 __m256i found(const char *p) const {
    const __m256i block = load_once(p);
    const __m256i row = _mm256_or_si256(
        _mm256_shuffle_epi8(lower_, block),
        _mm256_shuffle_epi8(upper_,
                            _mm256_xor_si256(block, _mm256_set1_epi8(-128))));
    const __m256i high =
        _mm256_and_si256(_mm256_srli_epi16(block, 4), _mm256_set1_epi8(15));
    return _mm256_and_si256(row, _mm256_shuffle_epi8(bit_, high));
  }

 private:
  __m256i lower_;
  __m256i upper_;
  __m256i bit_;
};

// Seven-bit sets in which one low nibble holds two delimiters and every
// other at most one (",;|\t", " \t,;|:", the space and punctuation of
// prose): a byte is a delimiter when it equals the candidate its low nibble
// picks, or the one second candidate. The byte itself is the index of the
// look-up: the shuffle gives zero for a byte of 0x80 or above, and zero
// equals no such byte, so that no mask of the low nibble is needed.
class Avx2CandidatesAndOne : public Avx2Kernel<Avx2CandidatesAndOne, true> {
 public:
  static constexpr const char *kName = "candidates_and_one";
  static bool fits(const DelimiterSet &set) {
    return set.candidates() == 2 && set.shared_nibbles() == 1 && set.seven_bit;
  }

  TESSERA_AVX2 explicit Avx2CandidatesAndOne(const DelimiterSet &set)
      : Avx2CandidatesAndOne(Candidates(set)) {}
  TESSERA_AVX2 explicit Avx2CandidatesAndOne(const Candidates &candidates)
      : first_(load_twice(candidates.first.data())),
        second_(_mm256_set1_epi8(static_cast<char>(candidates.second))) {}
  // All ones in the delimiter bytes of the 32 bytes at `p`.
  [[nodiscard]] TESSERA_AVX2 __m256i found(const char *p) const {
    const __m256i block = load_once(p);
    const __m256i first = _mm256_shuffle_epi8(first_, block);
    return _mm256_or_si256(_mm256_cmpeq_epi8(first, block),
                           _mm256_cmpeq_epi8(second_, block));
  }

 private:
  __m256i first_;
  __m256i second_;
};

// Sets made of one run of consecutive values and kLone (0 or 1) lone bytes:
// "\t\n", the bytes 0x20-0x2F, NUL and the bytes from 0x80 up. The run takes an
// addition that moves its first value to -128 and a signed compare with
// -128 plus its size, two operations per 32 bytes however long it is, and
// the lone byte a compare.
template <int kLone>
class Avx2Run : public Avx2Kernel<Avx2Run<kLone>, true> {
 public:
  static constexpr const char *kName = kLone == 0 ? "run" : "run_and_lone_byte";
  static bool fits(const DelimiterSet &set) {
    return set.distinct_count >= 2 && DelimiterRuns::counts_are(set, kLone, 1);
  }

  TESSERA_AVX2 explicit Avx2Run(const DelimiterSet &set) {
    const DelimiterRuns runs(set);
    const unsigned first = next_bit(runs.long_first, 0);
    const unsigned size = (next_bit(runs.long_last, first) - first + 1) & 255U;
    shift_ = _mm256_set1_epi8(static_cast<char>(0x80 - first));
    bound_ = _mm256_set1_epi8(static_cast<char>(0x80 + size));
    lone_ = _mm256_set1_epi8(static_cast<char>(next_bit(runs.lone, 0)));
  }
  // All ones in the delimiter bytes of the 32 bytes at `p`.
  [[nodiscard]] TESSERA_AVX2 __m256i found(const char *p) const {
    const __m256i block = load_once(p);
    const __m256i hits =
        _mm256_cmpgt_epi8(bound_, _mm256_add_epi8(block, shift_));
    if (kLone == 0) return hits;
    return _mm256_or_si256(hits, _mm256_cmpeq_epi8(block, lone_));
  }

 private:
  static_assert(kLone == 0 || kLone == 1, "at most one lone byte");
  __m256i shift_;
  __m256i bound_;
  __m256i lone_;
};

#endif  // defined(__x86_64__)

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_AVX2_H_
