// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "support/lookup3_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessera_test::lookup3_model {
namespace {

using std::uint32_t;

// Computes the lookup3 hash in a direct way, adding three 32-bit words at a time to a three-word
// state. start sets the state from the length and seeds, mix follows each block except the last,
// and finish follows the last. hash_words gives the same result as hash_bytes on the bytes its
// words were read from, because both start from the size in bytes. rotl needs a count from 1 to
// 31, as a shift by 32 is undefined.
uint32_t rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Each step reads values the step before has just changed, so neither the lines nor the parts
// within a line can be reordered.
void mix(State &s) {
  s.a -= s.c, s.a ^= rotl(s.c, 4), s.c += s.b;
  s.b -= s.a, s.b ^= rotl(s.a, 6), s.a += s.c;
  s.c -= s.b, s.c ^= rotl(s.b, 8), s.b += s.a;
  s.a -= s.c, s.a ^= rotl(s.c, 16), s.c += s.b;
  s.b -= s.a, s.b ^= rotl(s.a, 19), s.a += s.c;
  s.c -= s.b, s.c ^= rotl(s.b, 4), s.b += s.a;
}

void finish(State &s) {
  s.c ^= s.b, s.c -= rotl(s.b, 14);
  s.a ^= s.c, s.a -= rotl(s.c, 11);
  s.b ^= s.a, s.b -= rotl(s.a, 25);
  s.c ^= s.b, s.c -= rotl(s.b, 16);
  s.a ^= s.c, s.a -= rotl(s.c, 4);
  s.b ^= s.a, s.b -= rotl(s.a, 14);
  s.c ^= s.b, s.c -= rotl(s.b, 24);
}

// The start state: the key's size in bytes, modulo 2^32, and the seeds.
State start(uint32_t size_in_bytes, uint32_t seed, uint32_t seed2) {
  State s;
  s.a = s.b = s.c = 0xdeadbeefu + size_in_bytes + seed;
  s.c += seed2;
  return s;
}

}  // namespace

// Works byte by byte, so the host's byte order and the pointer's alignment do not matter. Bytes 01
// 02 03 04 give 0x04030201 in little order and 0x01020304 otherwise.
uint32_t word(const unsigned char *x, Order order) {
  if (order == Order::kLittle) {
    return uint32_t{x[0]} | uint32_t{x[1]} << 8 | uint32_t{x[2]} << 16 |
           uint32_t{x[3]} << 24;
  }
  return uint32_t{x[0]} << 24 | uint32_t{x[1]} << 16 | uint32_t{x[2]} << 8 |
         uint32_t{x[3]};
}

std::vector<uint32_t> words_of(const unsigned char *p, std::size_t n_words,
                               Order order) {
  std::vector<uint32_t> words(n_words);
  for (std::size_t i = 0; i < n_words; ++i) words[i] = word(p + 4 * i, order);
  return words;
}

State hash_bytes(const unsigned char *key, std::size_t length, Order order,
                 uint32_t seed, uint32_t seed2) {
  State s = start(static_cast<uint32_t>(length), seed, seed2);
  // An empty key skips finish: with both seeds 0, all three words stay 0xdeadbeef.
  if (length == 0) return s;
  std::size_t pos = 0;
  // Strictly more than 12, so the last block is left for finish even when full: 12 bytes get no
  // mix, 24 get one, and 25 get two with one byte left over.
  while (length - pos > 12) {
    s.a += word(key + pos, order);
    s.b += word(key + pos + 4, order);
    s.c += word(key + pos + 8, order);
    mix(s);
    pos += 12;
  }
  // The zero fill lets a short last block be read as three whole words without reading past the
  // key.
  unsigned char tail[12] = {};
  for (std::size_t i = 0; pos + i < length; ++i) tail[i] = key[pos + i];
  s.a += word(tail, order);
  s.b += word(tail + 4, order);
  s.c += word(tail + 8, order);
  finish(s);
  return s;
}

State hash_bytes(const std::string &key, Order order, uint32_t seed,
                 uint32_t seed2) {
  return hash_bytes(reinterpret_cast<const unsigned char *>(key.data()),
                    key.size(), order, seed, seed2);
}

State hash_words(const std::vector<uint32_t> &k, uint32_t seed,
                 uint32_t seed2) {
  State s = start(static_cast<uint32_t>(4 * k.size()), seed, seed2);
  if (k.empty()) return s;
  std::size_t i = 0;
  while (k.size() - i > 3) {
    s.a += k[i], s.b += k[i + 1], s.c += k[i + 2];
    mix(s);
    i += 3;
  }
  const std::size_t left = k.size() - i;
  // Here left is 1 to 3, so k[i] always exists. Seven words take two mix rounds and leave one,
  // which goes into a alone.
  if (left >= 3) s.c += k[i + 2];
  if (left >= 2) s.b += k[i + 1];
  s.a += k[i];
  finish(s);
  return s;
}

}  // namespace tessera_test::lookup3_model
