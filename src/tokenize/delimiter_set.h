// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The delimiter set as every call builds it: the distinct bytes in order of
// first appearance, a bit per byte value, and the few numbers that tell the
// kernels' shapes apart. Everything a kernel reads beyond these (a flag per
// byte, nibble tables, candidate tables, run bounds) the kernel builds from
// them in its own constructor, so that a call builds the form of the set that
// its kernel reads and nothing else.
//
// Contract: built from any non-empty `tok`, `distinct` holds each byte of
// `tok` once and `bits` exactly those bytes; the shape numbers below describe
// that set, whatever the order and repeats of `tok`. Building it clears 32
// bytes and takes a few steps per byte of `tok`: no pass over all 256 values.

#ifndef TESSERA_SRC_TOKENIZE_DELIMITER_SET_H_
#define TESSERA_SRC_TOKENIZE_DELIMITER_SET_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tokenize/bits.h"

namespace tessera::tokenize_internal {

struct DelimiterSet {
  explicit DelimiterSet(std::string_view tok) {
    // Kept in registers and stored once: the stores of the loop would wait
    // on each other through memory.
    int count = 0;
    unsigned once = 0;
    unsigned twice = 0;
    unsigned thrice = 0;
    unsigned any_high = 0;
    for (const char c : tok) {
      const auto b = static_cast<unsigned char>(c);
      const std::uint64_t bit = std::uint64_t{1} << (b & 63U);
      if ((bits[b >> 6U] & bit) != 0) continue;
      bits[b >> 6U] |= bit;
      distinct[count++] = b;
      // Which low nibbles hold one, two, three or more delimiters.
      const unsigned nibble = 1U << (b & 15U);
      thrice |= twice & nibble;
      twice |= once & nibble;
      once |= nibble;
      any_high |= b;
    }
    distinct_count = count;
    nibbles_twice = static_cast<std::uint16_t>(twice);
    nibbles_thrice = static_cast<std::uint16_t>(thrice);
    seven_bit = any_high < 0x80;
  }

  [[nodiscard]] bool has(unsigned char b) const {
    return (bits[b >> 6U] >> (b & 63U) & 1U) != 0;
  }

  // The most delimiters that share a low nibble, up to 3 (three or more).
  [[nodiscard]] int candidates() const {
    return nibbles_thrice != 0 ? 3 : nibbles_twice != 0 ? 2 : 1;
  }
  // How many low nibbles hold two delimiters or more.
  [[nodiscard]] int shared_nibbles() const {
    return static_cast<int>(popcount64(nibbles_twice));
  }

  std::array<std::uint64_t, 4> bits = {};
  // Written before it is read, up to distinct_count: left uncleared.
  std::array<unsigned char, 256> distinct;
  int distinct_count = 0;
  std::uint16_t nibbles_twice = 0;
  std::uint16_t nibbles_thrice = 0;
  // Whether no delimiter is 0x80 or above.
  bool seven_bit = true;
};

// The forms a kernel builds from the set, each only by the kernel that
// reads it.

// The runs of consecutive delimiter values, counted around from 0xFF to 0:
// the lone bytes (runs of one), the first and the last bytes of the longer
// runs, and how many there are of each. None for a set of all 256.
struct DelimiterRuns {
  // The bits of word `w` (bytes 64w to 64w + 63) that are lone bytes, first
  // and last bytes of longer runs.
  struct Word {
    Word(const std::array<std::uint64_t, 4> &bits, unsigned w) {
      const std::uint64_t before = bits[w] << 1U | bits[(w + 3) & 3U] >> 63U;
      const std::uint64_t after = bits[w] >> 1U | bits[(w + 1) & 3U] << 63U;
      const std::uint64_t first = bits[w] & ~before;
      lone = first & ~after;
      long_first = first & after;
      long_last = bits[w] & before & ~after;
    }
    std::uint64_t lone;
    std::uint64_t long_first;
    std::uint64_t long_last;
  };

  // How many lone bytes and longer runs `set` holds, kept in registers: the
  // choice of a kernel asks only this.
  static bool counts_are(const DelimiterSet &set, int lone, int longer) {
    unsigned lone_count = 0;
    unsigned long_count = 0;
    for (unsigned w = 0; w < 4; ++w) {
      const Word word(set.bits, w);
      lone_count += popcount64(word.lone);
      long_count += popcount64(word.long_first);
    }
    return lone_count == static_cast<unsigned>(lone) &&
           long_count == static_cast<unsigned>(longer);
  }

  explicit DelimiterRuns(const DelimiterSet &set) {
    for (unsigned w = 0; w < 4; ++w) {
      const Word word(set.bits, w);
      lone[w] = word.lone;
      long_first[w] = word.long_first;
      long_last[w] = word.long_last;
      lone_count += static_cast<int>(popcount64(word.lone));
      long_count += static_cast<int>(popcount64(word.long_first));
    }
  }
  std::array<std::uint64_t, 4> lone;
  std::array<std::uint64_t, 4> long_first;
  std::array<std::uint64_t, 4> long_last;
  int lone_count = 0;
  int long_count = 0;
};

// A flag per byte value, 1 for the delimiters.
inline void fill_members(const DelimiterSet &set,
                         std::array<std::uint8_t, 256> *member) {
  clear_bytes<256>(member->data());
  for (int i = 0; i < set.distinct_count; ++i) (*member)[set.distinct[i]] = 1;
}

// Two nibble tables: bit h of `lower[l]` is set when byte 16h + l (h < 8) is
// a delimiter, bit h - 8 of `upper[l]` when byte 16h + l (h >= 8) is, so
// that two table look-ups by the low nibble, one chosen by the top bit, and
// a test of the bit the high nibble names decide membership for any set.
struct NibbleTables {
  explicit NibbleTables(const DelimiterSet &set) {
    for (int i = 0; i < set.distinct_count; ++i) {
      const unsigned b = set.distinct[i];
      auto &half = b < 0x80 ? lower : upper;
      half[b & 15U] =
          static_cast<std::uint8_t>(half[b & 15U] | 1U << (b >> 4U & 7U));
    }
  }
  std::array<std::uint8_t, 16> lower = {};
  std::array<std::uint8_t, 16> upper = {};
};

// The candidate of each low nibble, the first delimiter that ends in it, and
// the second delimiter of the first nibble that two share. An unused place
// holds a byte that ends in another nibble, so that no byte ever equals the
// candidate its own low nibble picks.
struct Candidates {
  explicit Candidates(const DelimiterSet &set) {
    std::uint16_t seen = 0;
    bool shared = false;
    for (int i = 0; i < set.distinct_count; ++i) {
      const unsigned char b = set.distinct[i];
      const unsigned low = b & 15U;
      if ((seen >> low & 1U) == 0) {
        first[low] = b;
        seen = static_cast<std::uint16_t>(seen | 1U << low);
      } else if (!shared) {
        second = b;
        shared = true;
      }
    }
  }
  std::array<std::uint8_t, 16> first = {1, 0, 3,  2,  5,  4,  7,  6,
                                        9, 8, 11, 10, 13, 12, 15, 14};
  std::uint8_t second = 0;
};

// The first byte at or after `from` (counted around from 0xFF to 0) whose bit
// is set in `words`, which has one.
inline unsigned next_bit(const std::array<std::uint64_t, 4> &words,
                         unsigned from) {
  for (unsigned i = 0; i < 5; ++i) {
    const unsigned w = ((from >> 6U) + i) & 3U;
    std::uint64_t word = words[w];
    if (i == 0) word &= ~std::uint64_t{0} << (from & 63U);
    if (i == 4) word &= ~(~std::uint64_t{0} << (from & 63U));
    if (word != 0) return w * 64 + static_cast<unsigned>(__builtin_ctzll(word));
  }
  return from;
}

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_DELIMITER_SET_H_
