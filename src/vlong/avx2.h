// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The window reader (ssse3.h) for processors with AVX2 and the fast
// kernel's set: two windows to a 256-bit register. The links of both, their
// compositions and the places of their headers take one instruction for
// the two; what runs from one window to the next stays in 128-bit
// registers (the low half of the sixteen-headers-on links gives the second
// window's first header, the high half the next pair's), so no step of it
// crosses the halves.

#ifndef TESSERA_SRC_VLONG_AVX2_H_
#define TESSERA_SRC_VLONG_AVX2_H_

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "vlong/ssse3.h"

namespace tessera::vlong {

#define TESSERA_VLONG_AVX2_TARGET \
  __attribute__((target("avx2,lzcnt,bmi,bmi2,movbe")))

namespace windows {

// twice, links and step of ssse3.h, for two windows.
TESSERA_VLONG_AVX2_TARGET TESSERA_ALWAYS_INLINE __m256i twice2(__m256i link) {
  return _mm256_max_epu8(_mm256_shuffle_epi8(link, link), link);
}

TESSERA_VLONG_AVX2_TARGET TESSERA_ALWAYS_INLINE __m256i links2(const char *p) {
  const __m256i bytes =
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  const __m256i index = _mm256_adds_epu8(
      _mm256_xor_si256(bytes, _mm256_set1_epi8(static_cast<char>(0x80))),
      _mm256_set1_epi8(0x70));
  const __m256i payload = _mm256_shuffle_epi8(
      _mm256_setr_epi8(8, 7, 6, 5, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1, 8, 7, 6,
                       5, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1),
      index);
  const __m128i places = _mm_setr_epi8(
      kPlace + 1, kPlace + 2, kPlace + 3, kPlace + 4, kPlace + 5, kPlace + 6,
      kPlace + 7, kPlace + 8, kPlace + 9, kPlace + 10, kPlace + 11, kPlace + 12,
      kPlace + 13, kPlace + 14, kPlace + 15, static_cast<char>(kPlace + 16));
  return _mm256_add_epi8(_mm256_broadcastsi128_si256(places), payload);
}

TESSERA_VLONG_AVX2_TARGET TESSERA_ALWAYS_INLINE __m256i step2(__m256i at,
                                                              __m256i link,
                                                              int b) {
  return _mm256_max_epu8(
      at, _mm256_and_si256(_mm256_shuffle_epi8(link, at),
                           _mm256_broadcastsi128_si256(lanes_with_bit(b))));
}

}  // namespace windows

// Values two windows of one-byte values give.
constexpr std::size_t kPairValues = std::size_t{2} * windows::kWindow;

// read_blocks of ssse3.h with two windows a step, while kPairValues values
// still fit the count before each step.
template <char *(*step)(char *, long *)>
TESSERA_VLONG_AVX2_TARGET __attribute__((noinline)) std::size_t read_blocks2(
    char **src, int *left, long *values, std::size_t count) {
  using windows::kBlockBytes;
  using windows::kPlace;
  using windows::kWindow;
  using windows::kWindows;
  char *p = *src;
  int avail = *left;
  std::size_t n = 0;
  while (avail >= kBlockBytes + kWindow && count - n >= kPairValues) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // Below -112 as signed: the multi-byte headers.
    if (_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-112), head)) == 0) {
      windows::widen(head, values + n);
      p += kWindow;
      avail -= kWindow;
      n += kWindow;
      continue;
    }
    const std::size_t room = count - n;
    alignas(16) std::array<std::uint8_t, kBlockBytes + kWindow> places;
    std::size_t found = 0;
    __m128i first = _mm_set1_epi8(kPlace);  // of the pair's low window
    // 0x70 less than each window's start, from the block's.
    __m256i base = _mm256_setr_epi8(
        -kPlace, -kPlace, -kPlace, -kPlace, -kPlace, -kPlace, -kPlace, -kPlace,
        -kPlace, -kPlace, -kPlace, -kPlace, -kPlace, -kPlace, -kPlace, -kPlace,
        16 - kPlace, 16 - kPlace, 16 - kPlace, 16 - kPlace, 16 - kPlace,
        16 - kPlace, 16 - kPlace, 16 - kPlace, 16 - kPlace, 16 - kPlace,
        16 - kPlace, 16 - kPlace, 16 - kPlace, 16 - kPlace, 16 - kPlace,
        16 - kPlace);
    int w = 0;
    do {
      const __m256i j1 =
          windows::links2(p + static_cast<std::ptrdiff_t>(w) * kWindow);
      const __m256i j2 = windows::twice2(j1);
      const __m256i j4 = windows::twice2(j2);
      const __m256i j8 = windows::twice2(j4);
      const __m256i j16 = windows::twice2(j8);
      const __m128i second =
          _mm_sub_epi8(_mm_shuffle_epi8(_mm256_castsi256_si128(j16), first),
                       _mm_set1_epi8(16));
      // Lane k of each half: its window's k-th header, or a mark past it.
      __m256i at = _mm256_set_m128i(second, first);
      at = windows::step2(at, j1, 0);
      at = windows::step2(at, j2, 1);
      at = windows::step2(at, j4, 2);
      at = windows::step2(at, j8, 3);
      const auto past = static_cast<unsigned>(_mm256_movemask_epi8(at));
      const __m256i placed = _mm256_add_epi8(at, base);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(places.data() + found),
                       _mm256_castsi256_si128(placed));
      found += static_cast<std::size_t>(
          __builtin_ctz((past & 0xFFFF) | (1u << kWindow)));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(places.data() + found),
                       _mm256_extracti128_si256(placed, 1));
      found += static_cast<std::size_t>(
          __builtin_ctz((past >> kWindow) | (1u << kWindow)));
      first = _mm_sub_epi8(
          _mm_shuffle_epi8(_mm256_extracti128_si256(j16, 1), second),
          _mm_set1_epi8(16));
      base = _mm256_add_epi8(base, _mm256_set1_epi8(2 * kWindow));
      w += 2;
    } while (w < kWindows && found + kPairValues <= room);
    windows::unpack_all(p, places.data(), found, values + n);
    const int used = w * kWindow + (_mm_cvtsi128_si32(first) & 0xFF) - kPlace;
    p += used;
    avail -= used;
    n += found;
  }
  *src = p;
  *left = avail;
  return n + read_run<step>(src, left, values + n, count - n);
}

// Short calls as in read_windows (ssse3.h).
TESSERA_VLONG_AVX2_TARGET inline std::size_t read_many_avx2(
    char **src, int *left, long *values, std::size_t count) noexcept {
  if (count < kFewValues || *left < windows::kBlockBytes + windows::kWindow) {
    return read_many_fast(src, left, values, count);
  }
  return read_blocks2<read_unchecked_fast>(src, left, values, count);
}

struct Avx2 {
  static constexpr const char *kName = "avx2";
  TESSERA_RESOLVER static bool runs(const CpuFeatures &f) {
    return f.avx2 && Fast::runs(f);
  }
  static constexpr WriteFn *write = write_fast;
  static constexpr ReadFn *read = read_fast;
  static constexpr WriteManyFn *write_many = write_many_fast;
  static constexpr ReadManyFn *read_many = read_many_avx2;
};

}  // namespace tessera::vlong

#endif  // defined(__x86_64__)

#endif  // TESSERA_SRC_VLONG_AVX2_H_
