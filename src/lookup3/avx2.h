// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// tessera_hashlittle_many for x86-64 processors with AVX2: eight keys at
// once, one in each 32-bit lane of the state vectors a, b and c, so that the
// eight mixing chains run side by side instead of one after the other.
//
// A group of eight keys runs the block rounds of its keys together; a lane
// whose key has run out of blocks keeps its state through a blend with the
// vector of lanes still running, and loads a block of zeros in place of its
// key, so that no byte past any key is read. The rounds stop once fewer than
// kMinLanes lanes would still run: the longer keys' remaining blocks are
// then hashed one key at a time from their lane's state, where one lane of a
// vector would cost more than the scalar loop. Every key's tail (its last 1
// to 12 bytes) is read by the scalar tail readers of hash.h, which read
// nothing outside the key, and added to the lanes before the final mix.
//
// That is for windows of long keys. A window of shorter keys (a mean under
// kShortBelow bytes) goes to short groups instead, which do everything in
// the lanes: each word of a block or a tail is fetched by a gather whose
// lane mask leaves out the keys that do not hold it, the tails are put
// together without a branch on their lengths (which follow the keys, and so
// mispredict on real words and lines), and the eight final mixes run at
// once.
//
// When a call's keys are of very different lengths, each window of kWindow
// keys is ordered by block count before it is cut into groups, so that a
// group's keys run out of blocks at about the same round.

#ifndef TESSERA_SRC_LOOKUP3_AVX2_H_
#define TESSERA_SRC_LOOKUP3_AVX2_H_

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/attributes.h"
#include "base/cpu.h"
#include "lookup3/hash.h"

namespace tessera::lookup3 {

#define TESSERA_LOOKUP3_AVX2_TARGET __attribute__((target("avx2")))

namespace avx2 {

constexpr size_t kLanes = 8;
// The fewest lanes still running that keep the rounds in the vectors.
constexpr size_t kMinLanes = 3;
// Keys ordered by block count at once, and the block count from which they
// are: below it a group's rounds are few, and ordering costs more than the
// idle lanes it saves.
constexpr size_t kWindow = 64;
constexpr size_t kOrderFrom = 16;
// The mean key length in bytes under which a window goes to the short
// groups; from it on, the block loads of hash_group cost less than the
// gathers of the short groups.
constexpr size_t kShortBelow = 96;
// Lanes count their blocks in 32 bits; a key of more blocks than this is
// hashed by the scalar loop alone.
constexpr size_t kMaxRounds = size_t{1} << 30;

// r is a constant wherever this is inlined: a rotation by whole bytes is one
// byte shuffle instead of two shifts and an OR.
TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE __m256i rotl(__m256i x,
                                                               int r) {
  if (r == 8) {
    return _mm256_shuffle_epi8(
        x,
        _mm256_setr_epi8(3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14,
                         3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14));
  }
  if (r == 16) {
    return _mm256_shuffle_epi8(
        x,
        _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13,
                         2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
  }
  if (r == 24) {
    return _mm256_shuffle_epi8(
        x,
        _mm256_setr_epi8(1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12,
                         1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8, 13, 14, 15, 12));
  }
  return _mm256_or_si256(_mm256_slli_epi32(x, r), _mm256_srli_epi32(x, 32 - r));
}

TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE void mix(__m256i &a,
                                                           __m256i &b,
                                                           __m256i &c) {
  a = _mm256_sub_epi32(a, c);
  a = _mm256_xor_si256(a, rotl(c, 4));
  c = _mm256_add_epi32(c, b);
  b = _mm256_sub_epi32(b, a);
  b = _mm256_xor_si256(b, rotl(a, 6));
  a = _mm256_add_epi32(a, c);
  c = _mm256_sub_epi32(c, b);
  c = _mm256_xor_si256(c, rotl(b, 8));
  b = _mm256_add_epi32(b, a);
  a = _mm256_sub_epi32(a, c);
  a = _mm256_xor_si256(a, rotl(c, 16));
  c = _mm256_add_epi32(c, b);
  b = _mm256_sub_epi32(b, a);
  b = _mm256_xor_si256(b, rotl(a, 19));
  a = _mm256_add_epi32(a, c);
  c = _mm256_sub_epi32(c, b);
  c = _mm256_xor_si256(c, rotl(b, 4));
  b = _mm256_add_epi32(b, a);
}

TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE void final(__m256i &a,
                                                             __m256i &b,
                                                             __m256i &c) {
  c = _mm256_xor_si256(c, b);
  c = _mm256_sub_epi32(c, rotl(b, 14));
  a = _mm256_xor_si256(a, c);
  a = _mm256_sub_epi32(a, rotl(c, 11));
  b = _mm256_xor_si256(b, a);
  b = _mm256_sub_epi32(b, rotl(a, 25));
  c = _mm256_xor_si256(c, b);
  c = _mm256_sub_epi32(c, rotl(b, 16));
  a = _mm256_xor_si256(a, c);
  a = _mm256_sub_epi32(a, rotl(c, 4));
  b = _mm256_xor_si256(b, a);
  b = _mm256_sub_epi32(b, rotl(a, 14));
  c = _mm256_xor_si256(c, b);
  c = _mm256_sub_epi32(c, rotl(b, 24));
}

// The blocks hashed in the loop of hash_bytes: all but the last 1 to 12
// bytes.
TESSERA_ALWAYS_INLINE size_t rounds_of(size_t length) {
  return length == 0 ? 0 : (length - 1) / 12;
}

// Hashes the eight keys keys[order[k]], k < 8, into hashes[order[k]].
TESSERA_LOOKUP3_AVX2_TARGET inline void hash_group(const void *const *keys,
                                                   const size_t *lengths,
                                                   const uint8_t *order,
                                                   uint32_t initval,
                                                   uint32_t *hashes) {
  alignas(32) std::array<uint32_t, kLanes> start;
  alignas(32) std::array<uint32_t, kLanes> rounds;
  alignas(32) std::array<uint32_t, kLanes> tail_a;
  alignas(32) std::array<uint32_t, kLanes> tail_b;
  alignas(32) std::array<uint32_t, kLanes> tail_c;
  alignas(32) std::array<uint32_t, kLanes> empty;
  std::array<const unsigned char *, kLanes> at;
  // What a lane loads once its key has no block left; the blend drops it.
  alignas(16) static constexpr std::array<unsigned char, 16> kZeros = {};
  for (size_t k = 0; k < kLanes; ++k) {
    const size_t i = order[k];
    const size_t length = lengths[i];
    const auto *p = static_cast<const unsigned char *>(keys[i]);
    at[k] = p;
    start[k] = byte_key_start(length, initval);
    rounds[k] = static_cast<uint32_t>(rounds_of(length));
    empty[k] = length == 0 ? ~0u : 0u;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    if (length >= 12) {
      LittleEndian::add_tail_of_long_key(
          p + length - 12, length - 12 * size_t{rounds[k]}, a, b, c);
    } else if (length > 0) {
      LittleEndian::add_short_key(p, length, a, b, c);
    }
    tail_a[k] = a;
    tail_b[k] = b;
    tail_c[k] = c;
  }
  // The rounds the vectors run: the kMinLanes-th largest block count.
  std::array<uint32_t, kMinLanes> top = {};
  for (uint32_t r : rounds) {
    for (uint32_t &t : top) {
      if (r > t) {
        const uint32_t was = t;
        t = r;
        r = was;
      }
    }
  }
  const uint32_t vector_rounds = top[kMinLanes - 1];

  __m256i a =
      _mm256_load_si256(reinterpret_cast<const __m256i *>(start.data()));
  __m256i b = a;
  __m256i c = a;
  const __m256i lane_rounds =
      _mm256_load_si256(reinterpret_cast<const __m256i *>(rounds.data()));
  for (uint32_t r = 0; r < vector_rounds; ++r) {
    // A vector type loses its attributes as a template argument.
    __m128i w[kLanes];  // NOLINT(modernize-avoid-c-arrays)
    for (size_t k = 0; k < kLanes; ++k) {
      const unsigned char *q =
          r < rounds[k] ? at[k] + 12 * size_t{r} : kZeros.data();
      // Exactly the block's 12 bytes: a masked load of four words would
      // rely on the processor not to fault on the fourth, which not every
      // emulator honours.
      w[k] = _mm_insert_epi32(
          _mm_loadl_epi64(reinterpret_cast<const __m128i *>(q)),
          static_cast<int>(load32(q + 8)), 2);
    }
    // Eight rows of three words into three vectors of eight: lanes k and
    // k + 4 share a register, then a 4x4 transpose in each half.
    const __m256i y04 = _mm256_set_m128i(w[4], w[0]);
    const __m256i y15 = _mm256_set_m128i(w[5], w[1]);
    const __m256i y26 = _mm256_set_m128i(w[6], w[2]);
    const __m256i y37 = _mm256_set_m128i(w[7], w[3]);
    const __m256i t0 = _mm256_unpacklo_epi32(y04, y15);
    const __m256i t1 = _mm256_unpacklo_epi32(y26, y37);
    const __m256i t2 = _mm256_unpackhi_epi32(y04, y15);
    const __m256i t3 = _mm256_unpackhi_epi32(y26, y37);
    __m256i na = _mm256_add_epi32(a, _mm256_unpacklo_epi64(t0, t1));
    __m256i nb = _mm256_add_epi32(b, _mm256_unpackhi_epi64(t0, t1));
    __m256i nc = _mm256_add_epi32(c, _mm256_unpacklo_epi64(t2, t3));
    mix(na, nb, nc);
    const __m256i running =
        _mm256_cmpgt_epi32(lane_rounds, _mm256_set1_epi32(static_cast<int>(r)));
    a = _mm256_blendv_epi8(a, na, running);
    b = _mm256_blendv_epi8(b, nb, running);
    c = _mm256_blendv_epi8(c, nc, running);
  }
  const __m256i start_c =
      _mm256_load_si256(reinterpret_cast<const __m256i *>(start.data()));
  a = _mm256_add_epi32(
      a, _mm256_load_si256(reinterpret_cast<const __m256i *>(tail_a.data())));
  b = _mm256_add_epi32(
      b, _mm256_load_si256(reinterpret_cast<const __m256i *>(tail_b.data())));
  c = _mm256_add_epi32(
      c, _mm256_load_si256(reinterpret_cast<const __m256i *>(tail_c.data())));
  alignas(32) std::array<uint32_t, kLanes> out_a;
  alignas(32) std::array<uint32_t, kLanes> out_b;
  alignas(32) std::array<uint32_t, kLanes> out_c;
  // The lanes' states after the vector rounds, for keys left with blocks.
  _mm256_store_si256(
      reinterpret_cast<__m256i *>(out_a.data()),
      _mm256_sub_epi32(a, _mm256_load_si256(reinterpret_cast<const __m256i *>(
                              tail_a.data()))));
  _mm256_store_si256(
      reinterpret_cast<__m256i *>(out_b.data()),
      _mm256_sub_epi32(b, _mm256_load_si256(reinterpret_cast<const __m256i *>(
                              tail_b.data()))));
  _mm256_store_si256(
      reinterpret_cast<__m256i *>(out_c.data()),
      _mm256_sub_epi32(c, _mm256_load_si256(reinterpret_cast<const __m256i *>(
                              tail_c.data()))));
  final(a, b, c);
  // An empty key is not mixed at all: its hash is the start state.
  c = _mm256_blendv_epi8(
      c, start_c,
      _mm256_load_si256(reinterpret_cast<const __m256i *>(empty.data())));
  alignas(32) std::array<uint32_t, kLanes> result;
  _mm256_store_si256(reinterpret_cast<__m256i *>(result.data()), c);
  for (size_t k = 0; k < kLanes; ++k) {
    const size_t i = order[k];
    if (rounds[k] > vector_rounds) {
      // The rest of the key from where the vector rounds left it.
      uint32_t sa = out_a[k];
      uint32_t sb = out_b[k];
      uint32_t sc = out_c[k];
      const size_t done = 12 * size_t{vector_rounds};
      hash_bytes<LittleEndian>(at[k] + done, lengths[i] - done, sa, sb, sc);
      result[k] = sc;
    }
    hashes[i] = result[k];
  }
}

// The gathers, in asm: Debian 12's qemu-user (7.2), under which the tests
// run this kernel, reads a gather whose index is in ymm4 as a gather with
// no index (every lane loads from the base), and which register a compiler
// picks for the index changes from build to build. With xmm4 among the
// clobbers the index is never there; hardware needs none of this. The
// lanes of `mask` that are set are loaded, the others are zero and not
// read at all.
TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE __m256i
gather_words(const void *base, __m256i offset, __m256i mask) {
  __m256i words = _mm256_setzero_si256();
  __asm__("vpgatherdd %1, (%3,%2,1), %0"
          : "+&x"(words), "+&x"(mask)
          : "x"(offset), "r"(base)
          : "memory", "xmm4");
  return words;
}
// The same at four 64-bit addresses.
TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE __m128i
gather_words_at(__m256i address, __m128i mask) {
  __m128i words = _mm_setzero_si128();
  __asm__("vpgatherqd %1, (,%2,1), %0"
          : "+&x"(words), "+&x"(mask)
          : "x"(address)
          : "memory", "xmm4");
  return words;
}

// Where the eight lanes read, as eight 64-bit addresses. gather() fetches
// the 32-bit word at each address whose lane of `mask` is set, and zero in
// the others; a lane left out is not read at all.
struct FarKeys {
  __m256i low;   // lanes 0-3
  __m256i high;  // lanes 4-7

  [[nodiscard]] TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE FarKeys
  plus(__m256i offset) const {
    return {_mm256_add_epi64(
                low, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(offset))),
            _mm256_add_epi64(high, _mm256_cvtepi32_epi64(
                                       _mm256_extracti128_si256(offset, 1)))};
  }
  [[nodiscard]] TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE __m256i
  gather(__m256i mask) const {
    return _mm256_set_m128i(
        gather_words_at(high, _mm256_extracti128_si256(mask, 1)),
        gather_words_at(low, _mm256_castsi256_si128(mask)));
  }
};

// The same as 32-bit offsets from one key's address, for keys that lie
// within 2 GiB of it (as the keys of one call mostly do): one gather of
// eight words where FarKeys takes two of four.
struct NearKeys {
  const unsigned char *base;
  __m256i offset;

  [[nodiscard]] TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE NearKeys
  plus(__m256i more) const {
    return {base, _mm256_add_epi32(offset, more)};
  }
  [[nodiscard]] TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE __m256i
  gather(__m256i mask) const {
    return gather_words(base, offset, mask);
  }
};

// The low 32-bit halves of the 64-bit lanes of low (into lanes 0-3) and
// high (into lanes 4-7).
TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE __m256i
low_halves(__m256i low, __m256i high) {
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
  return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(low, pick),
                                   _mm256_permutevar8x32_epi32(high, pick),
                                   0x20);
}

// The longest key of a short group is kept below this many bytes, for the
// lanes' block count (below) and their 32-bit offsets.
constexpr size_t kShortLongest = size_t{1} << 15;

// Hashes the eight keys keys[0..8), at `p` and of `lengths` (each below
// kShortLongest bytes), into hashes[0..8), all in the lanes: every word of
// a block or a tail is fetched by a gather whose lane mask leaves out the
// lanes whose key does not hold that word, so that nothing outside a key is
// read. A tail of n = 1 to 12 bytes is the words at its start and start + 4
// and the 4 bytes ending at the key's end, shifted and masked into place;
// only the bytes of a 1- to 3-byte key are read in scalar registers, for the
// few lanes that have one.
template <typename Keys>
TESSERA_LOOKUP3_AVX2_TARGET inline void hash_short_lanes(
    const Keys &p, const void *const *keys, const size_t *lengths,
    uint32_t initval, uint32_t *hashes) {
  const __m256i length = low_halves(
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(lengths)),
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(lengths + 4)));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i empty = _mm256_cmpeq_epi32(length, zero);
  const __m256i start = _mm256_add_epi32(
      length, _mm256_set1_epi32(static_cast<int>(kStart + initval)));
  // Blocks before the tail, (length - 1) / 12 for a key that is not empty,
  // by a multiplication that is exact below 2^15.
  const __m256i blocks = _mm256_srli_epi32(
      _mm256_mullo_epi32(
          _mm256_andnot_si256(empty,
                              _mm256_sub_epi32(length, _mm256_set1_epi32(1))),
          _mm256_set1_epi32(43691)),
      19);
  __m256i most =
      _mm256_max_epu32(blocks, _mm256_permute2x128_si256(blocks, blocks, 0x01));
  most = _mm256_max_epu32(most, _mm256_shuffle_epi32(most, 0x4e));
  most = _mm256_max_epu32(most, _mm256_shuffle_epi32(most, 0xb1));
  const auto rounds = static_cast<uint32_t>(_mm256_cvtsi256_si32(most));
  const __m256i four = _mm256_set1_epi32(4);
  const __m256i eight = _mm256_set1_epi32(8);
  __m256i a = start;
  __m256i b = start;
  __m256i c = start;
  for (uint32_t r = 0; r < rounds; ++r) {
    const __m256i running =
        _mm256_cmpgt_epi32(blocks, _mm256_set1_epi32(static_cast<int>(r)));
    const Keys q = p.plus(_mm256_set1_epi32(static_cast<int>(12 * r)));
    __m256i na = _mm256_add_epi32(a, q.gather(running));
    __m256i nb = _mm256_add_epi32(b, q.plus(four).gather(running));
    __m256i nc = _mm256_add_epi32(c, q.plus(eight).gather(running));
    mix(na, nb, nc);
    a = _mm256_blendv_epi8(a, na, running);
    b = _mm256_blendv_epi8(b, nb, running);
    c = _mm256_blendv_epi8(c, nc, running);
  }
  // The tail: n = length - 12 * blocks bytes from p + 12 * blocks.
  const __m256i done = _mm256_mullo_epi32(blocks, _mm256_set1_epi32(12));
  const __m256i n = _mm256_sub_epi32(length, done);
  const Keys tail = p.plus(done);
  const __m256i words = _mm256_cmpgt_epi32(n, _mm256_set1_epi32(3));
  const __m256i three_words = _mm256_cmpgt_epi32(n, _mm256_set1_epi32(7));
  const __m256i w0 = tail.gather(words);
  const __m256i w1 = tail.plus(four).gather(three_words);
  // The 4 bytes ending at the key's end, when the key has 4: the tail's n
  // bytes are its top ones, moved down into the word they belong to (a for
  // n = 1..3, b for 4..7, c for 8..12) by 8 * (4 - n), 8 * (8 - n) or
  // 8 * (12 - n) bits, 32 (all out) at n = 4 and 8, whose bytes w0 and w1
  // hold.
  const __m256i whole = _mm256_cmpgt_epi32(length, _mm256_set1_epi32(3));
  const __m256i drop = _mm256_slli_epi32(
      _mm256_sub_epi32(
          // 4, 8 or 12: the masks are -1 where set.
          _mm256_sub_epi32(
              four, _mm256_slli_epi32(_mm256_add_epi32(words, three_words), 2)),
          n),
      3);
  const __m256i end_word = _mm256_srlv_epi32(
      tail.plus(_mm256_sub_epi32(n, four)).gather(whole), drop);
  __m256i tail_a = _mm256_or_si256(w0, _mm256_andnot_si256(words, end_word));
  // Only a key of 1 to 3 bytes has no 4 bytes to read: its bytes are read
  // in scalar registers.
  const int few = _mm256_movemask_ps(_mm256_castsi256_ps(
      _mm256_cmpeq_epi32(_mm256_or_si256(whole, empty), zero)));
  if (few != 0) {
    alignas(32) std::array<uint32_t, kLanes> bytes = {};
    for (auto m = static_cast<unsigned>(few); m != 0; m &= m - 1) {
      const auto k = static_cast<size_t>(__builtin_ctz(m));
      uint32_t ta = 0;
      uint32_t tb = 0;
      uint32_t tc = 0;
      LittleEndian::add_short_key(static_cast<const unsigned char *>(keys[k]),
                                  lengths[k], ta, tb, tc);
      bytes[k] = ta;
    }
    tail_a = _mm256_or_si256(
        tail_a,
        _mm256_load_si256(reinterpret_cast<const __m256i *>(bytes.data())));
  }
  a = _mm256_add_epi32(a, tail_a);
  b = _mm256_add_epi32(
      b, _mm256_or_si256(
             w1, _mm256_and_si256(_mm256_andnot_si256(three_words, words),
                                  end_word)));
  c = _mm256_add_epi32(c, _mm256_and_si256(three_words, end_word));
  final(a, b, c);
  // An empty key is not mixed at all: its hash is the start state.
  c = _mm256_blendv_epi8(c, start, empty);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(hashes), c);
}

static_assert(kShortBelow * kWindow <= kShortLongest,
              "a short window's keys are shorter than kShortLongest");

// hash_short_lanes of keys[0..8), with 32-bit offsets when the keys lie
// close enough together.
TESSERA_LOOKUP3_AVX2_TARGET inline void hash_short_group(
    const void *const *keys, const size_t *lengths, uint32_t initval,
    uint32_t *hashes) {
  const FarKeys far = {
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(keys)),
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(keys + 4))};
  const auto *const base = static_cast<const unsigned char *>(keys[0]);
  const __m256i from = _mm256_set1_epi64x(reinterpret_cast<int64_t>(base));
  const __m256i low = _mm256_sub_epi64(far.low, from);
  const __m256i high = _mm256_sub_epi64(far.high, from);
  const __m256i offset = low_halves(low, high);
  // Near when each distance is its own low half sign-extended, with room
  // for the longest key past it.
  const __m256i fits = _mm256_and_si256(
      _mm256_cmpeq_epi64(low,
                         _mm256_cvtepi32_epi64(_mm256_castsi256_si128(offset))),
      _mm256_cmpeq_epi64(
          high, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(offset, 1))));
  const __m256i room = _mm256_cmpgt_epi32(
      offset, _mm256_set1_epi32(static_cast<int>(INT32_MAX - kShortLongest)));
  if (_mm256_movemask_epi8(fits) == -1 && _mm256_testz_si256(room, room)) {
    hash_short_lanes(NearKeys{base, offset}, keys, lengths, initval, hashes);
  } else {
    hash_short_lanes(far, keys, lengths, initval, hashes);
  }
}

}  // namespace avx2

TESSERA_LOOKUP3_AVX2_TARGET inline void hash_many_avx2(
    const void *const *keys, const size_t *lengths, size_t count,
    uint32_t initval, uint32_t *hashes) noexcept {
  using namespace avx2;  // NOLINT(google-build-using-namespace)
  while (count >= kLanes) {
    const size_t n = count < kWindow ? count - count % kLanes : kWindow;
    std::array<uint8_t, kWindow> order;
    // Lengths, not block counts: a look at each key as cheap as can be, as
    // windows of short keys are most of what many calls hash.
    size_t longest = 0;
    size_t bytes = 0;
    for (size_t k = 0; k < n; ++k) {
      longest = lengths[k] > longest ? lengths[k] : longest;
      bytes += lengths[k];
    }
    if (longest >= 12 * kMaxRounds) {
      hash_many_baseline(keys, lengths, n, initval, hashes);
    } else if (bytes < kShortBelow * n) {
      for (size_t g = 0; g < n; g += kLanes) {
        hash_short_group(keys + g, lengths + g, initval, hashes + g);
      }
    } else {
      for (size_t k = 0; k < n; ++k) order[k] = static_cast<uint8_t>(k);
      if (longest > 12 * kOrderFrom) {
        // Insertion sort by length: a window is small, and often partly
        // ordered already.
        for (size_t k = 1; k < n; ++k) {
          const uint8_t key = order[k];
          const size_t r = lengths[key];
          size_t j = k;
          for (; j > 0 && lengths[order[j - 1]] > r; --j) {
            order[j] = order[j - 1];
          }
          order[j] = key;
        }
      }
      for (size_t g = 0; g < n; g += kLanes) {
        hash_group(keys, lengths, order.data() + g, initval, hashes);
      }
    }
    keys += n;
    lengths += n;
    hashes += n;
    count -= n;
  }
  hash_many_baseline(keys, lengths, count, initval, hashes);
}

struct Avx2 {
  static constexpr const char *kName = "avx2";
  TESSERA_RESOLVER static bool runs(const CpuFeatures &f) { return f.avx2; }
  static constexpr ManyFn *hash_many = hash_many_avx2;
};

}  // namespace tessera::lookup3

#endif  // defined(__x86_64__)

#endif  // TESSERA_SRC_LOOKUP3_AVX2_H_
