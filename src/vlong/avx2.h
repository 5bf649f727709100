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

// ---- The bulk writer ----------------------------------------------------
//
// write_many_fast spends about six cycles on a value of a real stream, and
// not on a chain or a mispredicted jump (its blocks have none, and the only
// chain is the add of each size to the cursor): on some twenty integer
// instructions a value, which four integer units take five cycles to run.
// Here the work of four values is done in one 256-bit register, and only
// what places them is left to the integer units: one mask of four bytes
// and four bit counts.
//
// For each value of the register: its sign folded in (the payload, as
// write_unchecked's); the bytes of the payload up to its most significant
// nonzero one, marked by all ones, and none for a one-byte value, so that a
// value has N such bytes, N being its payload size, 0 for one byte; from
// them the encoded size 1 + N, the header, and the payload's bytes most
// significant first at the start of the lane. Each value's encoding (its
// header byte, then those bytes) is then put together at the start of a
// 128-bit register by byte shifts within the register's halves, and stored
// with one 16-byte store at its place in the output, in the values' order.
// A store writes up to fifteen bytes past its encoding; the encodings after
// it store over them, as long as fifteen more values follow and are sure to
// fit (kAfter), so that the output ends as the one-value loop leaves it.
namespace writes {

// The writer also counts bits with POPCNT.
#define TESSERA_VLONG_AVX2_WRITER_TARGET \
  __attribute__((target("avx2,lzcnt,bmi,bmi2,movbe,popcnt")))

// A value's encoding is at most kMaxSize bytes; a store covers 16.
constexpr std::size_t kAfter = 15;
// Values a step writes: two registers of four.
constexpr std::size_t kStep = 8;
// The room a step needs for itself and the values after it.
constexpr int kStepRoom = static_cast<int>(kStep + kAfter) * kMaxSize;

// Writes values[0..4) at p, which 16 bytes past the place of the fourth
// value's encoding may be written at; returns the place past the fourth.
TESSERA_VLONG_AVX2_WRITER_TARGET TESSERA_ALWAYS_INLINE char *write4(char *p,
                                                                    __m256i v) {
  const __m256i zero = _mm256_setzero_si256();
  // The first byte of each half.
  const __m256i first =
      _mm256_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0,
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i sign = _mm256_cmpgt_epi64(zero, v);
  const __m256i payload = _mm256_xor_si256(v, sign);
  // -112..127: v + 112 below 240 as an unsigned number, asked as a signed
  // compare with both sides moved down by 2^63 (AVX2 compares only signed).
  const __m256i one = _mm256_cmpgt_epi64(
      _mm256_set1_epi64x(INT64_MIN + 240),
      _mm256_add_epi64(v, _mm256_set1_epi64x(INT64_MIN + 112)));
  // The bytes above the payload's most significant nonzero one, found as
  // those that are zero once each byte has taken in the ones above it; all
  // eight for a one-byte value, whose payload is not stored.
  __m256i above = _mm256_or_si256(payload, _mm256_srli_epi64(payload, 8));
  above = _mm256_or_si256(above, _mm256_srli_epi64(above, 16));
  above = _mm256_or_si256(above, _mm256_srli_epi64(above, 32));
  above = _mm256_or_si256(_mm256_cmpeq_epi8(above, zero), one);
  // Byte k of `unused` holds a bit for each byte of value k's lane that its
  // encoding leaves out: 8 - N, N being its payload size (0 for one byte).
  const auto unused = static_cast<std::uint32_t>(_mm256_movemask_epi8(above));
  // 64 - 8 * N in each lane: the sum of those bytes, each taken as 8.
  const __m256i shift =
      _mm256_sad_epu8(_mm256_and_si256(above, _mm256_set1_epi8(8)), zero);
  // The payload's bytes at the top of its lane, the most significant last;
  // a one-byte value's shift of 64 leaves 0.
  const __m256i top = _mm256_sllv_epi64(payload, shift);
  // kPositiveBase - N, or kNegativeBase - N for a negative value, as
  // kPositiveBase - 8 (or kNegativeBase - 8) + (8 - N); the value itself for
  // one byte. Only the low byte is stored.
  const __m256i base = _mm256_add_epi64(
      _mm256_set1_epi64x(kPositiveBase - 8),
      _mm256_and_si256(sign,
                       _mm256_set1_epi64x(kNegativeBase - kPositiveBase)));
  const __m256i header = _mm256_blendv_epi8(
      _mm256_add_epi64(base, _mm256_srli_epi64(shift, 3)), v, one);
  // Values 0 and 2 at the start of the halves, then 1 and 3: a free byte
  // for the header, and the payload most significant byte first. Value 0's
  // last seven bytes are followed by value 1's first seven, which the store
  // of value 1 writes over.
  constexpr char kFree = static_cast<char>(0x80);  // a shuffle's zero
  const __m256i even = _mm256_blendv_epi8(
      _mm256_shuffle_epi8(
          top, _mm256_setr_epi8(kFree, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12,
                                11, 10, 9, kFree, 7, 6, 5, 4, 3, 2, 1, 0, 15,
                                14, 13, 12, 11, 10, 9)),
      header, first);
  const __m256i odd = _mm256_blendv_epi8(
      _mm256_shuffle_epi8(
          top, _mm256_setr_epi8(kFree, 15, 14, 13, 12, 11, 10, 9, 8, kFree,
                                kFree, kFree, kFree, kFree, kFree, kFree, kFree,
                                15, 14, 13, 12, 11, 10, 9, 8, kFree, kFree,
                                kFree, kFree, kFree, kFree, kFree)),
      _mm256_bsrli_epi128(header, 8), first);
  // The places of values 1, 2 and 3, and past 3: each value before it
  // takes a byte and its payload's.
  const std::uint64_t used = ~unused;
  const std::uint64_t at1 = 1 + _mm_popcnt_u64(_bzhi_u64(used, 8));
  const std::uint64_t at2 = 2 + _mm_popcnt_u64(_bzhi_u64(used, 16));
  const std::uint64_t at3 = 3 + _mm_popcnt_u64(_bzhi_u64(used, 24));
  const std::uint64_t past = 4 + _mm_popcnt_u64(_bzhi_u64(used, 32));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p),
                   _mm256_castsi256_si128(even));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p + at1),
                   _mm256_castsi256_si128(odd));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p + at2),
                   _mm256_extracti128_si256(even, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p + at3),
                   _mm256_extracti128_si256(odd, 1));
  return p + past;
}

}  // namespace writes

// Steps of eight values while they and the fifteen after them fit the count
// and the room whatever their sizes, then the fast kernel's writer for the
// rest. Out of line, so that a short call does not pay for the registers
// and the stack frame that the steps take.
TESSERA_VLONG_AVX2_WRITER_TARGET __attribute__((noinline)) inline std::size_t
write_steps_avx2(char **dest, int *left, const long *values,
                 std::size_t count) {
  using writes::kAfter;
  using writes::kStep;
  using writes::kStepRoom;
  char *const begin = *dest;
  // The last places and counts a step starts at.
  char *const last = begin + (*left - kStepRoom);
  const long *const end = values + (count - (kStep + kAfter));
  const long *in = values;
  char *p = begin;
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 4));
  do {
    // The next step's values, loaded before this step's stores: a load
    // behind them could be taken to wait on them when the values and the
    // output sit at the same place in their pages.
    in += kStep;
    const __m256i next_low =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
    const __m256i next_high =
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 4));
    p = writes::write4(p, low);
    p = writes::write4(p, high);
    low = next_low;
    high = next_high;
  } while (in <= end && p <= last);
  const auto n = static_cast<std::size_t>(in - values);
  *dest = p;
  *left -= static_cast<int>(p - begin);
  return n + write_many_fast(dest, left, values + n, count - n);
}

// Short calls go on to the fast kernel's writer: a compare and a jump, laid
// out so that the jump is the only one taken.
TESSERA_VLONG_AVX2_WRITER_TARGET inline std::size_t write_many_avx2(
    char **dest, int *left, const long *values, std::size_t count) noexcept {
  if (__builtin_expect(count < writes::kStep + writes::kAfter, 1)) {
    return write_many_fast(dest, left, values, count);
  }
  if (*left < writes::kStepRoom)
    return write_many_fast(dest, left, values, count);
  return write_steps_avx2(dest, left, values, count);
}

struct Avx2 {
  static constexpr const char *kName = "avx2";
  TESSERA_RESOLVER static bool runs(const CpuFeatures &f) {
    return f.avx2 && f.popcnt && Fast::runs(f);
  }
  static constexpr WriteFn *write = write_fast;
  static constexpr ReadFn *read = read_fast;
  static constexpr WriteManyFn *write_many = write_many_avx2;
  static constexpr ReadManyFn *read_many = read_many_avx2;
};

}  // namespace tessera::vlong

#endif  // defined(__x86_64__)

#endif  // TESSERA_SRC_VLONG_AVX2_H_
