// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The codec's bulk reader for x86-64 processors with SSSE3: one that does
// not wait on the chain from one header to the next. It makes two kernels:
// `fast_ssse3`, with the fast kernel's set (x86.h) and that kernel's other
// functions and its reader for the last bytes, and `ssse3`, with the
// baseline's, for processors that have SSSE3 but not that set.
//
// A value's place is known only once the header before it has been read,
// so a reader that goes from header to header pays a load and the steps
// after it for every value (about eight cycles). Here the input is taken in
// windows of 16 bytes, and within a window every byte is looked at as if it
// were a header: link[i] = i + the size its encoding would have. Composing
// the links with themselves by byte shuffles gives the places two, four,
// eight and sixteen headers on from every byte of the window at once; with
// them the places of the headers from a known first one are four shuffles
// away, and the first header of the next window one. What runs from one window
// to the next is that one place, a shuffle and a subtraction: two cycles. The
// headers' places of a block of windows are gathered in a small list, and the
// values are then taken out each on its own, by a byte shuffle chosen by the
// header, so that the processor overlaps them.

#ifndef TESSERA_SRC_VLONG_SSSE3_H_
#define TESSERA_SRC_VLONG_SSSE3_H_

#if defined(__x86_64__)

#include <tmmintrin.h>  // SSSE3, and SSE2 below it

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/attributes.h"
#include "base/cpu.h"
#include "vlong/format.h"
#include "vlong/x86.h"

namespace tessera::vlong {

#define TESSERA_VLONG_SSSE3_TARGET __attribute__((target("ssse3")))

namespace windows {

constexpr int kWindow = 16;  // bytes, the lanes of one register
// Windows per block. The places of a block's headers are kept as bytes
// from the block's start, so a block is at most 256 bytes.
constexpr int kWindows = 16;
constexpr int kBlockBytes = kWindow * kWindows;

// Places are kept as 0x70 + place: a shuffle takes the low four bits of a
// lane as the place while its top bit is clear, and a link past the
// window, 0x70 + 16..24, lands on 0x80..0x88 by the same add, where the
// top bit makes a shuffle through it give 0 and an unsigned maximum with it
// keep it. Composing: where link[i] stays in the window, link[link[i]] lies
// further on and wins the maximum; where it left the window, the shuffle
// gives 0 and the mark stays. So each lane holds the place `steps` headers
// on, or the mark of the first place past the window.
constexpr char kPlace = 0x70;

TESSERA_VLONG_SSSE3_TARGET TESSERA_ALWAYS_INLINE __m128i twice(__m128i link) {
  return _mm_max_epu8(_mm_shuffle_epi8(link, link), link);
}

// The links of the window at p: each byte's place plus the size its
// encoding would have if it were a header.
TESSERA_VLONG_SSSE3_TARGET TESSERA_ALWAYS_INLINE __m128i links(const char *p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  // 0x80..0x8F, the multi-byte headers, to 0x70..0x7F, and every other byte
  // to 0x80 or above, where the shuffle below gives 0.
  const __m128i index = _mm_adds_epu8(
      _mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80))),
      _mm_set1_epi8(0x70));
  // A multi-byte header's payload, 8 - (header & 7) bytes, by its low bits.
  const __m128i payload = _mm_shuffle_epi8(
      _mm_setr_epi8(8, 7, 6, 5, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1), index);
  return _mm_add_epi8(
      _mm_setr_epi8(kPlace + 1, kPlace + 2, kPlace + 3, kPlace + 4, kPlace + 5,
                    kPlace + 6, kPlace + 7, kPlace + 8, kPlace + 9, kPlace + 10,
                    kPlace + 11, kPlace + 12, kPlace + 13, kPlace + 14,
                    kPlace + 15, static_cast<char>(kPlace + 16)),
      payload);
}

// Lanes whose number has bit `b` set.
TESSERA_VLONG_SSSE3_TARGET TESSERA_ALWAYS_INLINE __m128i lanes_with_bit(int b) {
  alignas(16) static constexpr std::array<std::array<std::uint8_t, 16>, 4>
      kLanes = {{
          {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0,
           0xFF},
          {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF,
           0xFF},
          {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
           0xFF},
          {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
           0xFF},
      }};
  return _mm_load_si128(reinterpret_cast<const __m128i *>(kLanes[b].data()));
}

// Moves the lanes in `which` on by the links `link`, keeping marks.
TESSERA_VLONG_SSSE3_TARGET TESSERA_ALWAYS_INLINE __m128i step(__m128i at,
                                                              __m128i link,
                                                              __m128i which) {
  return _mm_max_epu8(at, _mm_and_si128(_mm_shuffle_epi8(link, at), which));
}

// How to take a value out of the 16 bytes that start at its header, for
// each header byte: `order` moves the payload's bytes (or a one-byte
// value's own byte) to the low eight lanes, least significant first, with
// zeros above it; `flip` then complements the negative class, and turns a
// negative one-byte value's zeros above it to ones.
struct alignas(16) Unpack {
  std::array<std::uint8_t, 8> order;
  std::array<std::uint8_t, 8> flip;
};

constexpr std::array<Unpack, 256> unpack_table() {
  std::array<Unpack, 256> table{};
  for (int h = 0; h < 256; ++h) {
    const int header = h < 128 ? h : h - 256;
    Unpack u{};
    for (int j = 0; j < 8; ++j) u.order[j] = 0x80;  // a zero lane
    if (header >= kPositiveBase) {
      u.order[0] = 0;
      for (int j = 1; j < 8; ++j) u.flip[j] = header < 0 ? 0xFF : 0;
    } else {
      const bool negative = header < kNegativeBase;
      const int size = (negative ? kNegativeBase : kPositiveBase) - header;
      for (int j = 0; j < size; ++j) {
        u.order[j] = static_cast<std::uint8_t>(size - j);
      }
      for (int j = 0; j < 8; ++j) u.flip[j] = negative ? 0xFF : 0;
    }
    table[h] = u;
  }
  return table;
}

inline constexpr std::array<Unpack, 256> kUnpack = unpack_table();

// The value whose header is at p + q, with 16 bytes readable there, in
// the low half of the result; the high half holds its complement mask.
// The header comes from the bytes' register rather than from a load of its
// own.
TESSERA_VLONG_SSSE3_TARGET TESSERA_ALWAYS_INLINE __m128i
unpack_at(const char *p, std::size_t q, __m128i *flip) {
  const __m128i bytes =
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + q));
  const unsigned header =
      static_cast<unsigned>(_mm_cvtsi128_si32(bytes)) & 0xFF;
  const __m128i entry =
      _mm_load_si128(reinterpret_cast<const __m128i *>(&kUnpack[header]));
  *flip = entry;
  // The lanes above the eighth, shuffled by `flip`, are not used.
  return _mm_shuffle_epi8(bytes, entry);
}

// The values whose headers are at p + places[0..count), into values.
TESSERA_VLONG_SSSE3_TARGET TESSERA_ALWAYS_INLINE void unpack_all(
    const char *p, const std::uint8_t *places, std::size_t count,
    long *values) {
  std::size_t k = 0;
  // Two at a time: one store and one complement for both.
  for (; k + 2 <= count; k += 2) {
    __m128i flip0;
    __m128i flip1;
    const __m128i v0 = unpack_at(p, places[k], &flip0);
    const __m128i v1 = unpack_at(p, places[k + 1], &flip1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values + k),
                     _mm_xor_si128(_mm_unpacklo_epi64(v0, v1),
                                   _mm_unpackhi_epi64(flip0, flip1)));
  }
  if (k < count) {
    __m128i flip;
    const __m128i v = unpack_at(p, places[k], &flip);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(values + k),
                     _mm_xor_si128(v, _mm_unpackhi_epi64(flip, flip)));
  }
}

// Four 32-bit values, sign-extended to values[0..4).
TESSERA_VLONG_SSSE3_TARGET TESSERA_ALWAYS_INLINE void widen_dwords(
    __m128i dwords, long *values) {
  const __m128i sign = _mm_cmpgt_epi32(_mm_setzero_si128(), dwords);
  auto *out = reinterpret_cast<__m128i *>(values);
  _mm_storeu_si128(out, _mm_unpacklo_epi32(dwords, sign));
  _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(dwords, sign));
}

// Eight 16-bit values, sign-extended to values[0..8).
TESSERA_VLONG_SSSE3_TARGET TESSERA_ALWAYS_INLINE void widen_words(
    __m128i words, long *values) {
  const __m128i sign = _mm_cmpgt_epi16(_mm_setzero_si128(), words);
  widen_dwords(_mm_unpacklo_epi16(words, sign), values);
  widen_dwords(_mm_unpackhi_epi16(words, sign), values + 4);
}

// Sixteen one-byte values, sign-extended to values[0..16).
TESSERA_VLONG_SSSE3_TARGET TESSERA_ALWAYS_INLINE void widen(__m128i bytes,
                                                            long *values) {
  const __m128i sign = _mm_cmpgt_epi8(_mm_setzero_si128(), bytes);
  widen_words(_mm_unpacklo_epi8(bytes, sign), values);
  widen_words(_mm_unpackhi_epi8(bytes, sign), values + 8);
}

}  // namespace windows

// Blocks of up to kWindows windows while a whole block and 16 bytes after
// it are readable (a value is taken out of the 16 bytes at its header), and
// while a window's worth of values (16, a window of one-byte values) still
// fits the count before each window; then the kernel's run for the rest,
// which is exact near the end. A block
// starts at a header, so the first window's first header is its byte 0;
// each window gives the next one its first header's place (0..8), and the
// last one gives the block's end. Sixteen bytes at a block's start that
// hold no multi-byte header are sixteen one-byte values, taken at once.
// `step` is the kernel's step of read_run, which reads what is left.
template <char *(*step)(char *, long *)>
TESSERA_VLONG_SSSE3_TARGET __attribute__((noinline)) std::size_t read_blocks(
    char **src, int *left, long *values, std::size_t count) {
  using windows::kBlockBytes;
  using windows::kPlace;
  using windows::kWindow;
  using windows::kWindows;
  char *p = *src;
  int avail = *left;
  std::size_t n = 0;
  while (avail >= kBlockBytes + kWindow && count - n >= kWindow) {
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
    // The headers' places from the block's start; each window stores all 16
    // of its lanes, and those past its last header are stored over.
    alignas(16) std::array<std::uint8_t, kBlockBytes + kWindow> places;
    std::size_t found = 0;
    __m128i first = _mm_set1_epi8(kPlace);  // in every lane
    __m128i base = _mm_set1_epi8(-kPlace);
    int w = 0;
    do {
      const __m128i j1 =
          windows::links(p + static_cast<std::ptrdiff_t>(w) * kWindow);
      const __m128i j2 = windows::twice(j1);
      const __m128i j4 = windows::twice(j2);
      const __m128i j8 = windows::twice(j4);
      const __m128i j16 = windows::twice(j8);
      // Lane k: the k-th header from the first, or a mark past the window.
      __m128i at = first;
      at = windows::step(at, j1, windows::lanes_with_bit(0));
      at = windows::step(at, j2, windows::lanes_with_bit(1));
      at = windows::step(at, j4, windows::lanes_with_bit(2));
      at = windows::step(at, j8, windows::lanes_with_bit(3));
      const unsigned past =
          static_cast<unsigned>(_mm_movemask_epi8(at)) | (1u << kWindow);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(places.data() + found),
                       _mm_add_epi8(at, base));
      found += static_cast<std::size_t>(__builtin_ctz(past));
      // Sixteen headers on from any byte is past the window: the mark
      // 0x80 + the next window's first place, which is 0x70 + that place
      // once 16 less.
      first = _mm_sub_epi8(_mm_shuffle_epi8(j16, first), _mm_set1_epi8(16));
      base = _mm_add_epi8(base, _mm_set1_epi8(kWindow));
      ++w;
    } while (w < kWindows && found + kWindow <= room);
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

// Calls of fewer values than two windows of one-byte values, or on fewer
// bytes than a block, go to `few`, the kernel's own bulk reader, with a
// jump: the blocks' registers and constants cost such a call nothing.
constexpr std::size_t kFewValues = std::size_t{2} * windows::kWindow;

template <char *(*step)(char *, long *), ReadManyFn *few>
TESSERA_ALWAYS_INLINE std::size_t read_windows(char **src, int *left,
                                               long *values,
                                               std::size_t count) {
  if (count < kFewValues || *left < windows::kBlockBytes + windows::kWindow) {
    return few(src, left, values, count);
  }
  return read_blocks<step>(src, left, values, count);
}

__attribute__((target("ssse3,lzcnt,bmi,bmi2,movbe"))) inline std::size_t
read_many_fast_ssse3(char **src, int *left, long *values,
                     std::size_t count) noexcept {
  return read_windows<read_unchecked_fast, read_many_fast>(src, left, values,
                                                           count);
}

struct FastSsse3 {
  static constexpr const char *kName = "fast_ssse3";
  TESSERA_RESOLVER static bool runs(const CpuFeatures &f) {
    return f.ssse3 && Fast::runs(f);
  }
  static constexpr WriteFn *write = write_fast;
  static constexpr ReadFn *read = read_fast;
  static constexpr WriteManyFn *write_many = write_many_fast;
  static constexpr ReadManyFn *read_many = read_many_fast_ssse3;
};

}  // namespace tessera::vlong

#endif  // defined(__x86_64__)

#endif  // TESSERA_SRC_VLONG_SSSE3_H_
