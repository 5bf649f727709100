// Copyright 2026 The tessera Authors.
//
// Fuzz target of the lookup3 hashes. The key is the input's tail and the
// seeds come from its head. Every function is compared with a model that
// builds each word from single bytes and runs the mixing rounds written out
// step by step, and the functions are compared with each other:
//
// - hashlittle and hashlittle2 give the same values for the key placed at
//   addresses with each remainder modulo 4, the key always ending exactly at
//   the end of its heap block, so a read past its last byte is caught;
// - hashlittle2 with a zero secondary seed gives hashlittle's value, and so
//   does hashword2 for hashword;
// - for keys of 4n bytes, hashlittle and hashbig equal hashword over the
//   key's little- and big-endian words;
// - the two-result functions, given one word for both results, leave the
//   secondary result in it.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "targets.h"
#include "tessera/lookup3.h"

namespace tessera_fuzz {
namespace {

constexpr std::uint32_t kStart = 0xdeadbeef;

std::uint32_t rotl(std::uint32_t x, int r) {
  return (x << r) | (x >> (32 - r));
}

struct State {
  std::uint32_t a, b, c;
};

void mix(State &s) {
  s.a -= s.c;
  s.a ^= rotl(s.c, 4);
  s.c += s.b;
  s.b -= s.a;
  s.b ^= rotl(s.a, 6);
  s.a += s.c;
  s.c -= s.b;
  s.c ^= rotl(s.b, 8);
  s.b += s.a;
  s.a -= s.c;
  s.a ^= rotl(s.c, 16);
  s.c += s.b;
  s.b -= s.a;
  s.b ^= rotl(s.a, 19);
  s.a += s.c;
  s.c -= s.b;
  s.c ^= rotl(s.b, 4);
  s.b += s.a;
}

void finish(State &s) {
  s.c ^= s.b;
  s.c -= rotl(s.b, 14);
  s.a ^= s.c;
  s.a -= rotl(s.c, 11);
  s.b ^= s.a;
  s.b -= rotl(s.a, 25);
  s.c ^= s.b;
  s.c -= rotl(s.b, 16);
  s.a ^= s.c;
  s.a -= rotl(s.c, 4);
  s.b ^= s.a;
  s.b -= rotl(s.a, 14);
  s.c ^= s.b;
  s.c -= rotl(s.b, 24);
}

// Final c and b of a two-result hash; the one-result hashes are c with a
// zero secondary seed.
struct Result {
  std::uint32_t c, b;
};

enum class Order { kLittle, kBig };

// Word `index` (0..2) of the 12-byte block at `block`, one byte at a time.
std::uint32_t block_word(const std::uint8_t *block, int index, Order order) {
  std::uint32_t w = 0;
  for (int k = 0; k < 4; ++k) {
    const std::uint32_t byte = block[4 * index + k];
    w |= order == Order::kLittle ? byte << (8 * k) : byte << (8 * (3 - k));
  }
  return w;
}

Result model_bytes(const std::uint8_t *key, std::size_t length,
                   std::uint32_t seed, std::uint32_t secondary, Order order) {
  State s;
  s.a = s.b = s.c = kStart + static_cast<std::uint32_t>(length) + seed;
  s.c += secondary;
  std::size_t pos = 0;
  while (length - pos > 12) {
    s.a += block_word(key + pos, 0, order);
    s.b += block_word(key + pos, 1, order);
    s.c += block_word(key + pos, 2, order);
    mix(s);
    pos += 12;
  }
  if (length == pos) return {s.c, s.b};
  std::uint8_t tail[12] = {};
  for (std::size_t k = 0; pos + k < length; ++k) tail[k] = key[pos + k];
  s.a += block_word(tail, 0, order);
  s.b += block_word(tail, 1, order);
  s.c += block_word(tail, 2, order);
  finish(s);
  return {s.c, s.b};
}

Result model_words(const std::vector<std::uint32_t> &k, std::uint32_t seed,
                   std::uint32_t secondary) {
  State s;
  s.a = s.b = s.c = kStart + static_cast<std::uint32_t>(4 * k.size()) + seed;
  s.c += secondary;
  std::size_t pos = 0;
  while (k.size() - pos > 3) {
    s.a += k[pos];
    s.b += k[pos + 1];
    s.c += k[pos + 2];
    mix(s);
    pos += 3;
  }
  const std::size_t left = k.size() - pos;
  if (left == 0) return {s.c, s.b};
  if (left >= 3) s.c += k[pos + 2];
  if (left >= 2) s.b += k[pos + 1];
  s.a += k[pos];
  finish(s);
  return {s.c, s.b};
}

// The key's 4-byte groups as words of the given order.
std::vector<std::uint32_t> words_of(const std::string &key, Order order) {
  std::vector<std::uint32_t> words;
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(key.data());
  for (std::size_t pos = 0; pos + 4 <= key.size(); pos += 4) {
    words.push_back(block_word(bytes + pos, 0, order));
  }
  return words;
}

void check_word_hashes(const std::vector<std::uint32_t> &k, std::uint32_t pc,
                       std::uint32_t pb) {
  // An exact-size heap copy, so a read past the last word is caught.
  std::unique_ptr<std::uint32_t[]> words(new std::uint32_t[k.size()]);
  if (!k.empty()) std::memcpy(words.get(), k.data(), 4 * k.size());

  const Result expected = model_words(k, pc, pb);
  std::uint32_t c = pc;
  std::uint32_t b = pb;
  hashword2(words.get(), k.size(), &c, &b);
  TESSERA_FUZZ_CHECK(c == expected.c && b == expected.b);

  const std::uint32_t single = hashword(words.get(), k.size(), pc);
  TESSERA_FUZZ_CHECK(single == model_words(k, pc, 0).c);
  c = pc;
  b = 0;
  hashword2(words.get(), k.size(), &c, &b);
  TESSERA_FUZZ_CHECK(c == single);

  std::uint32_t both = pc;
  hashword2(words.get(), k.size(), &both, &both);
  TESSERA_FUZZ_CHECK(both == model_words(k, pc, pc).b);
}

}  // namespace

void hashes_one_input(const std::uint8_t *data, std::size_t size) {
  ByteReader input(data, size);
  const auto initval = static_cast<std::uint32_t>(input.bits(4));
  const auto pc = static_cast<std::uint32_t>(input.bits(4));
  const auto pb = static_cast<std::uint32_t>(input.bits(4));
  const std::string key = input.rest();
  const auto *key_bytes = reinterpret_cast<const std::uint8_t *>(key.data());
  const std::size_t length = key.size();

  const std::uint32_t little =
      model_bytes(key_bytes, length, initval, 0, Order::kLittle).c;
  const std::uint32_t big =
      model_bytes(key_bytes, length, initval, 0, Order::kBig).c;
  const Result little2 = model_bytes(key_bytes, length, pc, pb, Order::kLittle);
  const std::uint32_t little_pc_only =
      model_bytes(key_bytes, length, pc, 0, Order::kLittle).c;
  const std::uint32_t both_in_one =
      model_bytes(key_bytes, length, pc, pc, Order::kLittle).b;

  for (std::size_t offset = 0; offset < 4; ++offset) {
    // Heap blocks are at least 8-aligned, so the key's address has
    // remainder `offset` modulo 4 and its last byte ends the block.
    std::unique_ptr<char[]> block(new char[offset + length]);
    char *at = block.get() + offset;
    if (length != 0) std::memcpy(at, key.data(), length);
    TESSERA_FUZZ_CHECK(reinterpret_cast<std::uintptr_t>(at) % 4 == offset);

    TESSERA_FUZZ_CHECK(hashlittle(at, length, initval) == little);
    TESSERA_FUZZ_CHECK(hashbig(at, length, initval) == big);

    std::uint32_t c = pc;
    std::uint32_t b = pb;
    hashlittle2(at, length, &c, &b);
    TESSERA_FUZZ_CHECK(c == little2.c && b == little2.b);

    c = pc;
    b = 0;
    hashlittle2(at, length, &c, &b);
    TESSERA_FUZZ_CHECK(c == little_pc_only);
    TESSERA_FUZZ_CHECK(c == hashlittle(at, length, pc));

    std::uint32_t both = pc;
    hashlittle2(at, length, &both, &both);
    TESSERA_FUZZ_CHECK(both == both_in_one);
  }

  if (length % 4 == 0) {
    TESSERA_FUZZ_CHECK(
        little == model_words(words_of(key, Order::kLittle), initval, 0).c);
    TESSERA_FUZZ_CHECK(big ==
                       model_words(words_of(key, Order::kBig), initval, 0).c);
  }
  // The word hashes on the key's whole little-endian words (all of them
  // when the length is a multiple of 4, which ties them to hashlittle).
  const std::vector<std::uint32_t> words = words_of(key, Order::kLittle);
  check_word_hashes(words, pc, pb);
  if (length % 4 == 0) {
    TESSERA_FUZZ_CHECK(hashword(words.data(), words.size(), initval) == little);
    const std::vector<std::uint32_t> big_words = words_of(key, Order::kBig);
    TESSERA_FUZZ_CHECK(hashword(big_words.data(), big_words.size(), initval) ==
                       big);
  }
}

}  // namespace tessera_fuzz
