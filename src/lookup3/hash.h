// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The lookup3 algorithm, written once: the mixing functions, how the bytes of
// a key become words, and the walk over a key's blocks. The exported
// functions (lookup3.cc) and every kernel of the family's list (kernels.h)
// are built from these steps.

#ifndef TESSERA_SRC_LOOKUP3_HASH_H_
#define TESSERA_SRC_LOOKUP3_HASH_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessera::lookup3 {

using std::size_t;
using std::uint32_t;
using std::uint64_t;

// Wide enough to hold a whole 12-byte block, so the tail can be shifted into
// place in one step.
__extension__ using uint128 = unsigned __int128;

constexpr uint32_t kStart = 0xdeadbeef;

// For 0 < r < 32; compiles to a single rotate instruction.
inline uint32_t rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Mixes a full block into the state. Runs on every block but the last.
inline void hash_mix(uint32_t &a, uint32_t &b, uint32_t &c) {
  a -= c;
  a ^= rotl32(c, 4);
  c += b;
  b -= a;
  b ^= rotl32(a, 6);
  a += c;
  c -= b;
  c ^= rotl32(b, 8);
  b += a;
  a -= c;
  a ^= rotl32(c, 16);
  c += b;
  b -= a;
  b ^= rotl32(a, 19);
  a += c;
  c -= b;
  c ^= rotl32(b, 4);
  b += a;
}

// Finishes the state once the last (possibly partial) block is added in.
inline void hash_final(uint32_t &a, uint32_t &b, uint32_t &c) {
  c ^= b;
  c -= rotl32(b, 14);
  a ^= c;
  a -= rotl32(c, 11);
  b ^= a;
  b -= rotl32(a, 25);
  c ^= b;
  c -= rotl32(b, 16);
  a ^= c;
  a -= rotl32(c, 4);
  b ^= a;
  b -= rotl32(a, 14);
  c ^= b;
  c -= rotl32(b, 24);
}

// The start state of the word hashes: the key's size in bytes, modulo 2^32,
// and the seed.
inline uint32_t word_key_start(size_t length, uint32_t seed) {
  return kStart + static_cast<uint32_t>(length) * 4u + seed;
}

inline uint32_t byte_key_start(size_t length, uint32_t seed) {
  return kStart + static_cast<uint32_t>(length) + seed;
}

// Hashes `length` words into a state set up by the caller.
inline void hash_words(const uint32_t *k, size_t length, uint32_t &a,
                       uint32_t &b, uint32_t &c) {
  // "More than three" and not "at least three": a key of 3n words ends with a
  // full block in the tail, so hash_final always has something to finish.
  while (length > 3) {
    a += k[0];
    b += k[1];
    c += k[2];
    hash_mix(a, b, c);
    length -= 3;
    k += 3;
  }
  switch (length) {
    case 3:
      c += k[2];
      [[fallthrough]];
    case 2:
      b += k[1];
      [[fallthrough]];
    case 1:
      a += k[0];
      hash_final(a, b, c);
      break;
    default:  // only an empty key gets here, and it is not mixed at all
      break;
  }
}

// Unaligned loads: with a fixed size the copies compile to single moves, and
// x86-64 and aarch64 both load from any address at the same cost.
inline uint32_t load32(const unsigned char *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t load64(const unsigned char *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// How the bytes of a key become words. The host is little-endian, so a plain
// load is a little-endian word and a byte-swapped one a big-endian word.
//
// Every tail reader takes the last n (1..12) key bytes and returns their
// three words with the missing bytes as zero. None reads a byte outside the
// key: a key of 12 bytes or more is read as the 12 bytes ending at its end,
// with the bytes before the tail shifted out; a shorter one is read with
// loads that overlap inside it.
struct LittleEndian {
  static uint32_t word(const unsigned char *p) { return load32(p); }

  // `last12` points to the key's last 12 bytes, of which the final n are the
  // tail.
  static void add_tail_of_long_key(const unsigned char *last12, size_t n,
                                   uint32_t &a, uint32_t &b, uint32_t &c) {
    uint128 block =
        (static_cast<uint128>(load32(last12 + 8)) << 64) | load64(last12);
    block >>= 8 * (12 - n);
    a += static_cast<uint32_t>(block);
    b += static_cast<uint32_t>(block >> 32);
    c += static_cast<uint32_t>(block >> 64);
  }

  // The whole key, n = 1..11 bytes, at p.
  static void add_short_key(const unsigned char *p, size_t n, uint32_t &a,
                            uint32_t &b, uint32_t &c) {
    if (n >= 8) {
      const uint64_t first = load64(p);
      a += static_cast<uint32_t>(first);
      b += static_cast<uint32_t>(first >> 32);
      // The 4 bytes ending at the key's end; those before byte 8 shift out.
      c += static_cast<uint32_t>(uint64_t{load32(p + n - 4)} >> (8 * (12 - n)));
    } else if (n >= 4) {
      a += load32(p);
      b += static_cast<uint32_t>(uint64_t{load32(p + n - 4)} >> (8 * (8 - n)));
    } else {
      // Bytes 0, n/2 and n-1 cover every byte of a 1- to 3-byte key; a byte
      // named twice lands on the same bits, so OR-ing it again is harmless.
      const size_t mid = n / 2;
      a += uint32_t{p[0]} | uint32_t{p[mid]} << (8 * mid) |
           uint32_t{p[n - 1]} << (8 * (n - 1));
    }
  }
};

struct BigEndian {
  static uint32_t word(const unsigned char *p) {
    return __builtin_bswap32(load32(p));
  }

  static void add_tail_of_long_key(const unsigned char *last12, size_t n,
                                   uint32_t &a, uint32_t &b, uint32_t &c) {
    uint128 block =
        (static_cast<uint128>(__builtin_bswap64(load64(last12))) << 32) |
        __builtin_bswap32(load32(last12 + 8));
    block <<= 8 * (12 - n);
    a += static_cast<uint32_t>(block >> 64);
    b += static_cast<uint32_t>(block >> 32);
    c += static_cast<uint32_t>(block);
  }

  static void add_short_key(const unsigned char *p, size_t n, uint32_t &a,
                            uint32_t &b, uint32_t &c) {
    if (n >= 8) {
      const uint64_t first = __builtin_bswap64(load64(p));
      a += static_cast<uint32_t>(first >> 32);
      b += static_cast<uint32_t>(first);
      c += static_cast<uint32_t>(uint64_t{__builtin_bswap32(load32(p + n - 4))}
                                 << (8 * (12 - n)));
    } else if (n >= 4) {
      a += __builtin_bswap32(load32(p));
      b += static_cast<uint32_t>(uint64_t{__builtin_bswap32(load32(p + n - 4))}
                                 << (8 * (8 - n)));
    } else {
      const size_t mid = n / 2;
      a += uint32_t{p[0]} << 24 | uint32_t{p[mid]} << (24 - 8 * mid) |
           uint32_t{p[n - 1]} << (24 - 8 * (n - 1));
    }
  }
};

// Makes the compiler finish `a += word` before the mix's `a -= c`. Left to
// itself it may reorder them as a + (word - c), which puts one more step after
// c, the last word the previous block's mix produces, and so slows every block
// by a cycle. Measured with GCC 12.2 at -O3 (the Release build) on x86-64:
// without it, 1 MiB keys took 5% (hashlittle, hashlittle2) to 13% (hashbig)
// longer. Other compilers were not measured.
inline void settle(uint32_t &a) { asm("" : "+r"(a)); }

// Hashes `length` bytes into a state set up by the caller. An empty key is
// neither read nor mixed.
template <typename Order>
inline void hash_bytes(const void *key, size_t length, uint32_t &a, uint32_t &b,
                       uint32_t &c) {
  const auto *p = static_cast<const unsigned char *>(key);
  if (length >= 12) {
    const unsigned char *const last12 = p + length - 12;
    // As for words: a key of 12n bytes ends with a full block in the tail.
    while (length > 12) {
      a += Order::word(p);
      b += Order::word(p + 4);
      c += Order::word(p + 8);
      settle(a);
      hash_mix(a, b, c);
      length -= 12;
      p += 12;
    }
    Order::add_tail_of_long_key(last12, length, a, b, c);
  } else if (length > 0) {
    Order::add_short_key(p, length, a, b, c);
  } else {
    return;
  }
  hash_final(a, b, c);
}

using ManyFn = void(const void *const *keys, const size_t *lengths,
                    size_t count, uint32_t initval, uint32_t *hashes) noexcept;

// Each key as hashlittle hashes it, in a loop the compiler sees whole: one
// key's mixing does not wait for the one before it, so the processor runs
// the chains of neighbouring keys side by side. Never inlined: the AVX2
// kernel hands it the keys left over from its groups, and compiled into
// that kernel for AVX2 the loop ran slower than as it is.
__attribute__((noinline)) inline void hash_many_baseline(
    const void *const *keys, const size_t *lengths, size_t count,
    uint32_t initval, uint32_t *hashes) noexcept {
  for (size_t i = 0; i < count; ++i) {
    uint32_t a, b, c;
    a = b = c = byte_key_start(lengths[i], initval);
    hash_bytes<LittleEndian>(keys[i], lengths[i], a, b, c);
    hashes[i] = c;
  }
}

}  // namespace tessera::lookup3

#endif  // TESSERA_SRC_LOOKUP3_HASH_H_
