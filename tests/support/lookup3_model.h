// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// A reference model of the lookup3 hashes for the unit tests and the fuzz
// target, written straight from the definition: each word put together one
// byte at a time, blocks taken while more than a block remains, the tail
// copied into a zeroed block, and the mixing rounds spelled out step by step.
// Slow and plain on purpose, so that the library's fast paths are checked
// against the definition and not only against each other.
//
// Every function returns the final state; c is the primary hash (the value
// of the one-result functions) and b the secondary one of the two-result
// functions. `seed2` is the secondary seed, 0 for the one-result functions.
//
// Example:
//
//   using namespace tessera_test::lookup3_model;
//   uint32_t h = hash_bytes(key, n, Order::kLittle, seed).c;  // hashlittle
//   State s = hash_words(words, pc, pb);  // hashword2: *pc = s.c, *pb = s.b

#ifndef TESSERA_TESTS_SUPPORT_LOOKUP3_MODEL_H_
#define TESSERA_TESTS_SUPPORT_LOOKUP3_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessera_test::lookup3_model {

struct State {
  std::uint32_t a, b, c;
};

// How four key bytes make a word: little-endian for hashlittle and
// hashlittle2, big-endian for hashbig.
enum class Order { kLittle, kBig };

// The word of the four bytes at `x`.
std::uint32_t word(const unsigned char *x, Order order);

// The first `n_words` words of the bytes at `p`.
std::vector<std::uint32_t> words_of(const unsigned char *p, std::size_t n_words,
                                    Order order);

// The byte-key hashes over `length` bytes at `key`.
State hash_bytes(const unsigned char *key, std::size_t length, Order order,
                 std::uint32_t seed, std::uint32_t seed2 = 0);
State hash_bytes(const std::string &key, Order order, std::uint32_t seed,
                 std::uint32_t seed2 = 0);

// The word-array hashes over `k`.
State hash_words(const std::vector<std::uint32_t> &k, std::uint32_t seed,
                 std::uint32_t seed2 = 0);

}  // namespace tessera_test::lookup3_model

#endif  // TESSERA_TESTS_SUPPORT_LOOKUP3_MODEL_H_
