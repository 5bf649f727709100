// Copyright 2026 The tessera Authors.
//
// The delimiter set in every form a kernel reads: the flag per byte value,
// the distinct bytes, the nibble tables, the row classes, the candidates of
// each low nibble and the runs of consecutive values.
//
// Contract: built from any non-empty `tok`, every form describes exactly the
// bytes of `tok` (order and repeats do not matter), and a form a kernel does
// not fit says so through the fields its `fits` reads.

#ifndef TESSERA_SRC_TOKENIZE_DELIMITER_SET_H_
#define TESSERA_SRC_TOKENIZE_DELIMITER_SET_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The delimiter set in the forms the kernels want: a flag per byte value, the
// distinct bytes in order of first appearance, and two nibble tables. Bit h
// of `lower_half[l]` is set when byte 16h + l (h < 8) is a delimiter, bit
// h - 8 of `upper_half[l]` when byte 16h + l (h >= 8) is, so that two table
// look-ups by the low nibble, one chosen by the top bit, and a test of the
// bit the high nibble names decide membership for any set. The row classes,
// the candidates of each low nibble and the runs of consecutive delimiters
// (further down) serve the kernels for sets of those shapes.
struct DelimiterSet {
  // Built on every call, so that splitting a short line at a few bytes pays
  // a few steps per delimiter and no pass over all 256 values: one loop
  // over the text of the set, then loops over its distinct bytes and the
  // rows it uses.
  explicit DelimiterSet(const std::string &tok) {
    clear_members();
    std::array<std::uint8_t, 16> sharing = {};
    // Bit l of rows[h] is set when byte 16h + l is a delimiter.
    std::array<unsigned, 16> rows = {};
    unsigned used_rows = 0;
    for (const char c : tok) {
      const auto b = static_cast<unsigned char>(c);
      if (member[b] != 0) continue;
      member[b] = 1;
      distinct[distinct_count++] = b;
      const unsigned high = b >> 4U;
      const unsigned low = b & 15U;
      auto &half = high < 8 ? lower_half : upper_half;
      half[low] = static_cast<std::uint8_t>(half[low] | 1U << (high & 7U));
      rows[high] |= 1U << low;
      used_rows |= 1U << high;
      if (sharing[low] == 0) first_candidate[low] = b;
      if (sharing[low] <= 1) second_candidate[low] = b;
      if (++sharing[low] == 2) {
        ++shared_nibbles;
        shared_second = b;
      }
      candidates = std::max<int>(candidates, sharing[low]);
      seven_bit = seven_bit && b < 0x80;
    }
    // The runs of consecutive delimiter values, counted around from 0xFF to
    // 0: lone bytes and longer runs, the first two of each kind kept. Each
    // delimiter is visited once or twice.
    for (int i = 0; i < distinct_count; ++i) {
      const unsigned b = distinct[i];
      if (member[(b - 1) & 255U] != 0) continue;  // not the first of its run
      unsigned size = 1;
      while (member[(b + size) & 255U] != 0) ++size;
      if (size == 1) {
        if (lone_runs < 2) lone_bytes[lone_runs] = static_cast<std::uint8_t>(b);
        ++lone_runs;
      } else {
        if (long_runs < 2) {
          long_firsts[long_runs] = static_cast<std::uint8_t>(b);
          long_sizes[long_runs] = static_cast<std::uint8_t>(size);
        }
        ++long_runs;
      }
    }
    // Rows of the byte table that hold the same low nibbles share a class;
    // with at most eight classes one bit each names them, and a byte is a
    // delimiter when the class of its row is among the classes of its low
    // nibble.
    std::array<unsigned, 8> class_rows = {};
    int classes = 0;
    for (; used_rows != 0; used_rows &= used_rows - 1) {
      const auto high = static_cast<unsigned>(__builtin_ctz(used_rows));
      int c = 0;
      while (c < classes && class_rows[c] != rows[high]) ++c;
      if (c == classes) {
        if (classes == 8) {
          classes_fit = false;
          return;
        }
        class_rows[classes++] = rows[high];
      }
      high_class[high] = static_cast<std::uint8_t>(1U << c);
      for (unsigned lows = rows[high]; lows != 0; lows &= lows - 1) {
        auto &cell = low_classes[__builtin_ctz(lows)];
        cell = static_cast<std::uint8_t>(cell | 1U << c);
      }
    }
    classes_fit = true;
  }

  // The flag per byte value, cleared with whole vector stores: a compiler
  // left to clear it as it likes picks a string instruction whose start-up
  // costs as much as the rest of a short set's building.
  void clear_members() {
#if defined(__x86_64__)
    for (std::size_t i = 0; i < member.size(); i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(member.data() + i),
                       _mm_setzero_si128());
    }
#else
    member.fill(0);
#endif
  }

  // Set by clear_members(); `distinct` is written before it is read.
  std::array<std::uint8_t, 256> member;
  std::array<unsigned char, 256> distinct;
  int distinct_count = 0;
  std::array<std::uint8_t, 16> lower_half = {};
  std::array<std::uint8_t, 16> upper_half = {};
  bool classes_fit = false;
  std::array<std::uint8_t, 16> high_class = {};
  std::array<std::uint8_t, 16> low_classes = {};
  // The most delimiters that share a low nibble, how many low nibbles are
  // shared, and the second candidate of the first of them to be shared (of
  // the only one, where one is).
  int candidates = 0;
  int shared_nibbles = 0;
  std::uint8_t shared_second = 0;
  // The candidates of each low nibble: the first two delimiters that end in
  // it. An unused place holds a byte that ends in another nibble, so that no
  // byte ever equals the candidate its own low nibble picks.
  static constexpr std::array<std::uint8_t, 16> kOtherNibble = {
      1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14};
  std::array<std::uint8_t, 16> first_candidate = kOtherNibble;
  std::array<std::uint8_t, 16> second_candidate = kOtherNibble;
  // Whether no delimiter is 0x80 or above.
  bool seven_bit = true;
  // The runs of consecutive delimiters, modulo 256, of one byte and longer;
  // none for a set of all 256.
  int lone_runs = 0;
  int long_runs = 0;
  std::array<std::uint8_t, 2> lone_bytes = {};
  std::array<std::uint8_t, 2> long_firsts = {};
  std::array<std::uint8_t, 2> long_sizes = {};
};

}  // namespace

#endif  // TESSERA_SRC_TOKENIZE_DELIMITER_SET_H_
