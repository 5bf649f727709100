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
// The mean block count of a window from which its keys go to the lanes.
constexpr size_t kVectorFrom = 8;
// Lanes count their blocks in 32 bits; a key of more blocks than this is
// hashed by the scalar loop alone.
constexpr size_t kMaxRounds = size_t{1} << 30;

TESSERA_LOOKUP3_AVX2_TARGET TESSERA_ALWAYS_INLINE __m256i rotl(__m256i x,
                                                               int r) {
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
    if (longest >= 12 * kMaxRounds || bytes < 12 * kVectorFrom * n) {
      // Short keys: their tails and final mixes dominate, which the lanes
      // do not make cheaper than the scalar loop.
      hash_many_baseline(keys, lengths, n, initval, hashes);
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
