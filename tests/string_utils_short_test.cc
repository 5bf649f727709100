// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The tokenizer's short texts on x86-64, split by direct compares before
// any kernel (src/tokenize/short_text.h). A unit of string_utils_test of its
// own, since it compiles the compares of every set size for the checks.

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/guarded_page.h"
#include "support/tokenize_model.h"
#include "tessera/string_utils.h"
#include "tokenize/short_text.h"

#if defined(__x86_64__)

// The tokenizer's internals, which these tests call directly.
using namespace tessera::tokenize_internal;

namespace {

using Fields = std::vector<std::string>;
namespace model = tessera_test::tokenize_model;

// Texts shorter than kShortText at sets of up to kShortSet bytes are split
// by direct compares. Their mask marks exactly the delimiters, and below 64
// bytes counts them, at every length and set size, repeats, NUL and high
// bytes included: from 16 bytes on read from a text that starts where a
// page starts or ends where one ends, next to pages that fault when touched;
// below 16 read from a string's storage, whose bytes past the text are
// delimiters. The whole call gives the model's fields with its vector's
// capacity exactly its size.
TEST(TokenizeShortText, MarksExactlyTheDelimitersAndSplitsAsTheModel) {
  const tessera_test::GuardedPage page(PROT_NONE, 'q');
  ASSERT_TRUE(page.ok());
  std::mt19937 rng(64);
  const std::string substitutes[] = {"", "S",
                                     "a substitute longer than fifteen bytes"};
  for (int round = 0; round < 8000; ++round) {
    const std::size_t n = 1 + round % (kShortText - 1);
    const std::size_t set_size = 1 + rng() % kShortSet;
    std::string tok;
    for (std::size_t i = 0; i < set_size; ++i) {
      // Repeats now and then; bytes from the whole range.
      tok +=
          i > 0 && rng() % 4 == 0 ? tok[rng() % i] : static_cast<char>(rng());
    }
    std::string src(n, '\0');
    const unsigned share = rng() % 5;  // from no delimiter to mostly them
    for (char &c : src) {
      c = rng() % 4 < share ? tok[rng() % tok.size()]
                            : static_cast<char>(rng());
    }
    std::uint64_t want[2] = {0, 0};  // NOLINT(modernize-avoid-c-arrays)
    for (std::size_t i = 0; i < n; ++i) {
      if (tok.find(src[i]) != std::string::npos) {
        want[i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
    if (n < 16) {
      // Read from the string's storage, past the text too: whatever it
      // holds there (here: the set's bytes) must not be marked, held in
      // the object or in a heap block.
      for (const bool heap : {false, true}) {
        std::string held(heap ? 40 : 15, tok[0]);
        held.assign(src);
        held.append(15 - n, tok[tok.size() - 1]);
        held.resize(n);
        ASSERT_EQ(held.capacity() > kLocalCapacity, heap);
        const ShortMask got = short_text_mask(held, tok);
        ASSERT_EQ(got.low, want[0])
            << "round " << round << (heap ? ", heap" : ", local");
        ASSERT_EQ(got.high, 0U) << "round " << round;
        ASSERT_EQ(count_marks(got.marked, got.lanes),
                  static_cast<std::uint64_t>(__builtin_popcountll(want[0])))
            << "round " << round << (heap ? ", heap" : ", local");
      }
    } else {
      const std::vector<unsigned char> bytes(src.begin(), src.end());
      const ShortMask at_end =
          short_text_mask(page.put_at_end(bytes), n, tok.data(), tok.size());
      ASSERT_EQ(at_end.low, want[0]) << "round " << round << " at a page's end";
      ASSERT_EQ(at_end.high, want[1])
          << "round " << round << " at a page's end";
      std::memcpy(page.begin(), src.data(), n);
      const ShortMask at_start =
          short_text_mask(page.begin(), n, tok.data(), tok.size());
      ASSERT_EQ(at_start.low, want[0]) << "round " << round << " at its start";
      ASSERT_EQ(at_start.high, want[1]) << "round " << round << " at its start";
      if (n < 64) {
        // Counted from the compares, each byte once where the loads overlap.
        const auto count =
            static_cast<std::uint64_t>(__builtin_popcountll(want[0]));
        ASSERT_EQ(count_marks(at_end.marked, at_end.lanes), count)
            << "round " << round << " at a page's end";
        ASSERT_EQ(count_marks(at_start.marked, at_start.lanes), count)
            << "round " << round << " at its start";
      }
    }
    const bool trim = round % 2 == 0;
    const std::string &subst = substitutes[round % 3];
    const Fields got = tokenize(src, tok, trim, subst);
    ASSERT_EQ(got, model::fields(src, tok, trim, subst)) << "round " << round;
    EXPECT_EQ(got.capacity(), got.size()) << "round " << round;
  }
}

}  // namespace

#endif  // defined(__x86_64__)
