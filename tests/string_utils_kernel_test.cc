// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The tokenizer's kernels one by one, from the one list: each kernel's
// classification of bytes against the set's members, each kernel's compiled
// split, and the kernel each path picks. A unit of string_utils_test of its
// own, since it compiles every kernel's classification for the checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tessera/string_utils.h"
#include "tokenize/kernels.h"

// The tokenizer's internals, which these tests call directly.
using namespace tessera::tokenize_internal;

namespace string_utils_test {
// A set of `size` distinct bytes (string_utils_test.cc).
std::string random_set(std::size_t size, std::mt19937 &rng);
}  // namespace string_utils_test

namespace {

using Fields = std::vector<std::string>;
using string_utils_test::random_set;

// The sets the kernels' own tests take: random sets of every size from 1 to
// 256, with more of the small sizes that the compares take, folded into the
// shapes the kernels for structured sets fit.
std::vector<std::string> shaped_sets() {
  std::mt19937 rng(99);
  std::vector<std::string> sets;
  std::vector<std::size_t> sizes;
  for (std::size_t size = 1; size <= 256; ++size) sizes.push_back(size);
  for (int round = 0; round < 12; ++round) {
    for (std::size_t size = 1; size <= 4; ++size) sizes.push_back(size);
  }
  for (const std::size_t size : sizes) {
    std::string tok = random_set(size, rng);
    // Every fourth set is one of few rows: the high nibbles of a random set
    // are folded onto three. Every fourth other one keeps only its first
    // byte of each low nibble, or its first two; of those with one, every
    // other one gets a second byte in the nibble of its first. Every third
    // set is folded onto seven bits.
    if (size % 4 == 0) {
      for (char &c : tok) c = static_cast<char>((c & 0x0F) | (c & 0x30));
    } else if (size % 4 != 2) {
      std::array<int, 16> seen = {};
      const int keep = size % 4 == 1 ? 1 : 2;
      tok.erase(std::remove_if(tok.begin(), tok.end(),
                               [&](char c) { return ++seen[c & 0x0F] > keep; }),
                tok.end());
      if (size % 8 == 5) tok += static_cast<char>(tok[0] ^ 0x40);
    }
    if (size % 3 == 0) {
      for (char &c : tok) c = static_cast<char>(c & 0x7F);
    }
    // Every fifth set becomes runs of consecutive values from random starts:
    // one run, one and a lone byte, or two.
    if (size % 5 == 2) {
      tok.clear();
      const unsigned shape = size / 5 % 3;
      const unsigned start = rng() % 256;
      for (unsigned i = 0; i < 2 + size / 3; ++i) {
        tok += static_cast<char>(start + i);
      }
      const unsigned other = start + 3 + size / 3 + rng() % 64;
      if (shape == 1) tok += static_cast<char>(other);
      if (shape == 2) {
        for (unsigned i = 0; i < 2 + size % 7; ++i) {
          tok += static_cast<char>(other + i);
        }
      }
    }
    sets.push_back(tok);
  }
  return sets;
}

// 64 bytes from `p`, a bit per delimiter of `set`, one byte at a time.
std::uint64_t plain_mask64(const DelimiterSet &set, const char *p) {
  std::uint64_t mask = 0;
  for (unsigned i = 0; i < 64; ++i) {
    mask |= std::uint64_t{set.has(static_cast<unsigned char>(p[i]))} << i;
  }
  return mask;
}

// A kernel's mask and its test of a whole step against the set's members, on
// the sets its `fits` accepts: for blocks that together hold every byte
// value, and for a step of bytes outside the set with one delimiter put at
// each of its places in turn. The last kernel of a list must take every set;
// any other must take some and refuse some.
template <class Kernel>
void expect_kernel_classifies(bool last) {
  std::mt19937 rng(98);
  std::string bytes(256, '\0');
  for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
  const std::vector<std::string> sets = shaped_sets();
  std::size_t fitting = 0;
  for (const std::string &tok : sets) {
    const DelimiterSet set(tok);
    if (!Kernel::fits(set)) continue;
    ++fitting;
    const Kernel kernel(set);
    std::shuffle(bytes.begin(), bytes.end(), rng);
    for (std::size_t block = 0; block < 256; block += 64) {
      const char *p = bytes.data() + block;
      ASSERT_EQ(kernel.mask64(p), plain_mask64(set, p))
          << Kernel::kName << " set size " << tok.size() << " block " << block;
    }
    if (set.distinct_count == 256) continue;
    std::string step(kClearBytes, '\0');
    for (std::size_t i = 0; i < kClearBytes; ++i) {
      do {
        step[i] = static_cast<char>(rng());
      } while (set.has(static_cast<unsigned char>(step[i])));
    }
    ASSERT_TRUE(kernel.clear(step.data()))
        << Kernel::kName << " set size " << tok.size();
    // Every place for one set in sixteen, a spread of places for the others.
    const std::size_t places = fitting % 16 == 1 ? 1 : 29;
    for (std::size_t at = 0; at < kClearBytes; at += places) {
      std::string marked = step;
      marked[at] = static_cast<char>(set.distinct[at % set.distinct_count]);
      ASSERT_FALSE(kernel.clear(marked.data()))
          << Kernel::kName << " set size " << tok.size() << " at " << at;
    }
  }
  if (last) {
    EXPECT_EQ(fitting, sets.size()) << Kernel::kName;
  } else {
    EXPECT_GT(fitting, 8U) << Kernel::kName;
    EXPECT_LT(fitting, sets.size()) << Kernel::kName;
  }
}

template <class... Kernels>
void expect_kernels_classify(KernelList<Kernels...> /*list*/) {
  std::size_t left = sizeof...(Kernels);
  (expect_kernel_classifies<Kernels>(--left == 0), ...);
}

// Every kernel of every path this processor runs, from the one list.
TEST(TokenizeKernel, EveryKernelClassifiesTheSetsItFits) {
  const CpuFeatures cpu = cpu_features();
  for_each_path(AllPaths(), [&](auto path) {
    using Path = decltype(path);
    if (path_runs<Path>(cpu)) expect_kernels_classify(typename Path::Kernels());
  });
}

// Each kernel's own split, as its path's file compiled it, on the sets the
// kernel takes, whether or not its path would pick it: the same fields as
// `tokenize` (itself checked against the model in string_utils_test.cc),
// into strings and into views.
TEST(TokenizeKernel, EveryKernelSplitMatchesThePlainModel) {
  std::mt19937 rng(61);
  const std::vector<std::string> sets = shaped_sets();
  for (const SplitPath &path : split_paths()) {
    if (!path.runnable) continue;
    for (const KernelEntry &kernel : path.kernels) {
      std::size_t tried = 0;
      for (const std::string &tok : sets) {
        const DelimiterSet set(tok);
        if (!kernel.fits(set) || ++tried > 6) continue;
        for (const std::size_t size : {std::size_t{129}, std::size_t{1500}}) {
          std::string src(size, 'x');
          for (char &c : src) {
            c = rng() % 4 == 0 ? tok[rng() % tok.size()]
                               : static_cast<char>(rng());
          }
          for (const bool trim : {false, true}) {
            const Fields want = tokenize(src, tok, trim, "N");
            Fields got;
            kernel.split(src, set, trim, "N", &got);
            EXPECT_EQ(got, want) << path.name << " " << kernel.name;
            std::vector<std::string_view> views;
            kernel.split_views(src, set, trim, "N", &views);
            EXPECT_EQ(Fields(views.begin(), views.end()), want)
                << path.name << " " << kernel.name;
          }
        }
      }
      EXPECT_GT(tried, 0U) << path.name << " " << kernel.name;
    }
  }
}

// The kernel each path picks for sets of each shape. The choice is made
// without executing anything of the path's instruction set, so it is checked
// on every machine, for every path of the list.
TEST(TokenizeKernel, EachPathPicksItsKernelByTheShapeOfTheSet) {
  std::string run16;
  for (int b = 0x20; b <= 0x2F; ++b) run16 += static_cast<char>(b);
  std::string run_and_lone(1, '\0');
  for (int b = 0x80; b <= 0xBE; ++b) run_and_lone += static_cast<char>(b);
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
  // The SSE2 and NEON lists compare up to four bytes and then take the byte
  // table; SSSE3 compares one, two or four and takes the nibble tables;
  // AVX-512 keeps AVX2's compares and run and takes the bitmap for the rest.
  // A path of the list without a column here fails the test.
  struct Pick {
    std::string tok;
    const char *sse2;
    const char *ssse3;
    const char *avx2;
    const char *avx512;
  };
  const Pick picks[] = {
      {"\n", "compare1", "compare1", "compare1", "compare1"},
      {"  ", "compare1", "compare1", "compare1", "compare1"},
      {",;", "compare2", "compare2", "compare2", "compare2"},
      {"\t\n", "compare2", "compare2", "run", "run"},
      {":;<", "compare3", "nibble", "run", "run"},
      {",;|\t", "compare4", "compare4", "candidates_and_one", "bitmap"},
      {" \t,;|:", "table", "nibble", "candidates_and_one", "bitmap"},
      {"\t\n ", "compare3", "nibble", "run_and_lone_byte", "bitmap"},
      {run16, "table", "nibble", "run", "run"},
      {run_and_lone, "table", "nibble", "run_and_lone_byte", "bitmap"},
      {" \n.,;:!?()\"'", "table", "nibble", "candidates_and_one", "bitmap"},
      {" \n\t.,;:!?\"'()", "table", "nibble", "nibble", "bitmap"},
      {",;|\t\x80", "table", "nibble", "nibble", "bitmap"},
      {",;|\xAC", "compare4", "compare4", "nibble", "bitmap"},
      {",<L\\|;", "table", "nibble", "nibble", "bitmap"},
      {all, "table", "nibble", "nibble", "bitmap"},
  };
  const auto expected = [](const Pick &pick, const std::string &path) {
    if (path == "portable") return "table";
    if (path == "sse2" || path == "neon") return pick.sse2;
    if (path == "ssse3") return pick.ssse3;
    if (path == "avx2") return pick.avx2;
    if (path == "avx512") return pick.avx512;
    return "(no column for this path)";
  };
  for (const SplitPath &path : split_paths()) {
    for (const Pick &pick : picks) {
      const DelimiterSet set(pick.tok);
      EXPECT_STREQ(path.kernel(set), expected(pick, path.name))
          << path.name << " " << pick.tok;
      // The table of kernels picks the same, by the same order.
      const KernelEntry *first = path.kernels.begin();
      while (first != path.kernels.end() && !first->fits(set)) ++first;
      ASSERT_NE(first, path.kernels.end()) << path.name;
      EXPECT_STREQ(first->name, path.kernel(set)) << path.name;
    }
  }
}

// The set's own view of its members and runs, which the kernels build their
// forms from.
TEST(TokenizeKernel, DelimiterSetHoldsEachByteOnceAndItsRuns) {
  const DelimiterSet set(std::string("\0a\x80\xFF\0aa\x7F", 8));
  EXPECT_EQ(set.distinct_count, 5);
  for (int b = 0; b < 256; ++b) {
    const bool member =
        b == 0 || b == 'a' || b == 0x80 || b == 0xFF || b == 0x7F;
    EXPECT_EQ(set.has(static_cast<unsigned char>(b)), member) << b;
  }
  // 0xFF and 0 are one run across the end of the byte values; so are 0x7F
  // and 0x80; 'a' stands alone.
  const DelimiterRuns runs(set);
  EXPECT_EQ(runs.lone_count, 1);
  EXPECT_EQ(runs.long_count, 2);
  EXPECT_EQ(next_bit(runs.lone, 0), static_cast<unsigned>('a'));
  EXPECT_EQ(next_bit(runs.long_first, 0), 0x7FU);
  EXPECT_EQ(next_bit(runs.long_first, 0x80), 0xFFU);
  EXPECT_EQ(next_bit(runs.long_last, 0xFF), 0U);
  EXPECT_EQ(next_bit(runs.long_last, 0x7F), 0x80U);
  EXPECT_FALSE(set.seven_bit);
}

}  // namespace
