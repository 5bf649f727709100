// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Counts the words of a text and prints the most frequent ones:
//
//   word_frequency [file] [count]
//
// The text (a file, or standard input) is cut into words at spaces and
// punctuation with tokenize; the counts live in a small open-addressing
// table whose buckets come from hashlittle, so the same text gives the same
// table on every machine.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tessera/lookup3.h"
#include "tessera/string_utils.h"

namespace {

// Words and their counts, found by a linear probe from the word's hash.
class WordCounts {
 public:
  void add(const std::string &word) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot &slot = find(slots_, word);
    if (slot.count == 0) {
      slot.word = word;
      ++used_;
    }
    ++slot.count;
  }

  std::vector<std::pair<std::string, long>> sorted() const {
    std::vector<std::pair<std::string, long>> out;
    for (const Slot &slot : slots_) {
      if (slot.count != 0) out.emplace_back(slot.word, slot.count);
    }
    // Most frequent first, ties in byte order, so the output is fixed.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return out;
  }

 private:
  struct Slot {
    std::string word;
    long count = 0;
  };

  static Slot &find(std::vector<Slot> &slots, const std::string &word) {
    const size_t mask = slots.size() - 1;
    size_t i = hashlittle(word.data(), word.size(), 0) & mask;
    while (slots[i].count != 0 && slots[i].word != word) i = (i + 1) & mask;
    return slots[i];
  }

  void grow() {
    std::vector<Slot> bigger(slots_.empty() ? 64 : 2 * slots_.size());
    for (Slot &slot : slots_) {
      if (slot.count != 0) find(bigger, slot.word) = std::move(slot);
    }
    slots_.swap(bigger);
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace

int main(int argc, char **argv) {
  std::string text;
  if (argc > 1 && std::string(argv[1]) != "-") {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::perror(argv[1]);
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  const long shown = argc > 2 ? std::atol(argv[2]) : 10;

  std::vector<std::string> words;
  try {
    // Empty fields (two delimiters in a row) are left out by trim.
    words = tokenize(text, " \t\r\n.,;:!?\"()[]{}<>", true);
  } catch (const char *message) {  // an empty text
    std::fprintf(stderr, "%s: no words\n", message);
    return 1;
  }

  WordCounts counts;
  for (std::string &word : words) {
    std::transform(word.begin(), word.end(), word.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    counts.add(word);
  }
  const auto sorted = counts.sorted();
  std::printf("%zu words, %zu different\n", words.size(), sorted.size());
  for (long i = 0; i < shown && i < static_cast<long>(sorted.size()); ++i) {
    std::printf("%7ld %s\n", sorted[i].second, sorted[i].first.c_str());
  }
  return 0;
}
