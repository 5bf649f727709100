// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Fuzz target of the lookup3 hashes. The key is the input's tail and the
// seeds come from its head. Every function is compared with the reference
// model of the unit tests (tests/support/lookup3_model.h), which builds each
// word from single bytes and runs the mixing rounds written out step by step,
// and the functions are compared with each other:
//
// - hashlittle and hashlittle2 give the same values for the key placed at
//   addresses with each remainder modulo 4, the key always ending exactly at
//   the end of its heap block, so a read past its last byte is caught;
// - hashlittle2 with a zero secondary seed gives hashlittle's value, and so
//   does hashword2 for hashword;
// - for keys of 4n bytes, hashlittle and hashbig equal hashword over the
//   key's little- and big-endian words;
// - the two-result functions, given one word for both results, leave the
//   secondary result in it;
// - tessera_hashlittle_many, and every kernel of its list this processor can
//   run, give hashlittle's value for each of many keys carved from the key:
//   one at each byte, as long as that byte says (cut at the end of the
//   block), so that the keys overlap, repeat, start at every alignment and
//   end at the block's end, and the whole key among them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "lookup3/kernels.h"
#include "support/lookup3_model.h"
#include "targets.h"
#include "tessera/lookup3.h"

namespace tessera_fuzz {
namespace {

namespace model = tessera_test::lookup3_model;
using model::Order;

// The key's 4-byte groups as words of the given order.
std::vector<std::uint32_t> words_of(const std::string &key, Order order) {
  return model::words_of(reinterpret_cast<const unsigned char *>(key.data()),
                         key.size() / 4, order);
}

void check_word_hashes(const std::vector<std::uint32_t> &k, std::uint32_t pc,
                       std::uint32_t pb) {
  // An exact-size heap copy, so a read past the last word is caught.
  std::unique_ptr<std::uint32_t[]> words(new std::uint32_t[k.size()]);
  if (!k.empty()) std::memcpy(words.get(), k.data(), 4 * k.size());

  const model::State expected = model::hash_words(k, pc, pb);
  std::uint32_t c = pc;
  std::uint32_t b = pb;
  hashword2(words.get(), k.size(), &c, &b);
  TESSERA_FUZZ_CHECK(c == expected.c && b == expected.b);

  const std::uint32_t single = hashword(words.get(), k.size(), pc);
  TESSERA_FUZZ_CHECK(single == model::hash_words(k, pc, 0).c);
  c = pc;
  b = 0;
  hashword2(words.get(), k.size(), &c, &b);
  TESSERA_FUZZ_CHECK(c == single);

  std::uint32_t both = pc;
  hashword2(words.get(), k.size(), &both, &both);
  TESSERA_FUZZ_CHECK(both == model::hash_words(k, pc, pc).b);
}

void check_many(const char *block, std::size_t length, std::uint32_t seed) {
  static const std::vector<tessera::lookup3::Kernel> kernels = [] {
    std::vector<tessera::lookup3::Kernel> out = {
        {"exported", tessera_hashlittle_many, true}};
    for (const auto &k : tessera::lookup3::every_kernel()) {
      if (k.runs_here) out.push_back(k);
    }
    return out;
  }();
  std::vector<const void *> keys = {block};
  std::vector<std::size_t> lengths = {length};
  for (std::size_t at = 0; at < length; ++at) {
    keys.push_back(block + at);
    lengths.push_back(std::min<std::size_t>(
        static_cast<unsigned char>(block[at]), length - at));
  }
  std::vector<std::uint32_t> want(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    want[k] = hashlittle(keys[k], lengths[k], seed);
  }
  for (const auto &kernel : kernels) {
    // One word more than the keys: it must stay as it was.
    std::vector<std::uint32_t> got(keys.size() + 1, 0xA5A5A5A5u);
    kernel.hash_many(keys.data(), lengths.data(), keys.size(), seed,
                     got.data());
    TESSERA_FUZZ_CHECK(got.back() == 0xA5A5A5A5u);
    got.pop_back();
    TESSERA_FUZZ_CHECK(got == want);
  }
}

}  // namespace

void hashes_one_input(const std::uint8_t *data, std::size_t size) {
  ByteReader input(data, size);
  const auto initval = static_cast<std::uint32_t>(input.bits(4));
  const auto pc = static_cast<std::uint32_t>(input.bits(4));
  const auto pb = static_cast<std::uint32_t>(input.bits(4));
  const std::string key = input.rest();
  const std::size_t length = key.size();

  const std::uint32_t little =
      model::hash_bytes(key, Order::kLittle, initval).c;
  const std::uint32_t big = model::hash_bytes(key, Order::kBig, initval).c;
  const model::State little2 = model::hash_bytes(key, Order::kLittle, pc, pb);
  const std::uint32_t little_pc_only =
      model::hash_bytes(key, Order::kLittle, pc).c;
  const std::uint32_t both_in_one =
      model::hash_bytes(key, Order::kLittle, pc, pc).b;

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

    check_many(at, length, initval);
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
