// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// tessera::split_views through the library's interface: the fields of
// tokenize, as views into the text or of the substitute.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/guarded_page.h"
#include "support/tokenize_model.h"
#include "tessera/string_utils.h"

namespace {

using Fields = std::vector<std::string>;
using Views = std::vector<std::string_view>;

// Checks that `views` are the fields tokenize gives for the same arguments,
// byte for byte, and that each lies where the model puts its field: at its
// cut of `text` or, where the field is empty and kept, `null_subst` itself.
void expect_views_of_tokenize(std::string_view text, std::string_view delims,
                              bool trim, std::string_view null_subst,
                              const Views &views) {
  const Fields want = tokenize(std::string(text), std::string(delims), trim,
                               std::string(null_subst));
  ASSERT_EQ(Fields(views.begin(), views.end()), want);
  const Views model_views =
      tessera_test::tokenize_model::views(text, delims, trim, null_subst);
  ASSERT_EQ(views.size(), model_views.size());
  for (std::size_t i = 0; i < views.size(); ++i) {
    ASSERT_EQ(views[i].data(), model_views[i].data()) << "view " << i;
    ASSERT_EQ(views[i].size(), model_views[i].size()) << "view " << i;
  }
}

Views split(std::string_view text, std::string_view delims, bool trim,
            std::string_view null_subst) {
  Views views;
  const std::size_t n =
      tessera::split_views(text, delims, trim, null_subst, views);
  EXPECT_EQ(n, views.size());
  return views;
}

struct Case {
  const char *text;
  const char *delims;
  bool trim;
  const char *null_subst;
  Fields expected;
};

TEST(SplitViews, SplitsAsDocumented) {
  const Case cases[] = {
      {"a,b,,c", ",", false, "S", {"a", "b", "S", "c"}},
      {"a,b,,c", ",", true, "S", {"a", "b", "c"}},
      {",a,", ",", false, "S", {"S", "a", "S"}},
      {",a,", ",", true, "S", {"a"}},
      {",,", ",", false, "S", {"S", "S", "S"}},
      {",,", ",", true, "S", {}},
      {"a;b,c", ",;", false, "S", {"a", "b", "c"}},
      {"a,;b", ",;", false, "S", {"a", "S", "b"}},
      {"abc", ",", true, "S", {"abc"}},
      {" a , b ", ",", true, "S", {" a ", " b "}},
      {"a,,b", ",", false, "", {"a", "", "b"}},
      {"1a2b3c4d5e6", "abcde", false, "S", {"1", "2", "3", "4", "5", "6"}},
      // A set longer than the short texts' compares, and a text beyond them.
      {"x|y", "!\"#$%&'()*+-./:;<=>?@|", false, "S", {"x", "y"}},
      {"a text of more than one hundred and twenty-eight bytes, cut once "
       "here|and once more past the first block of sixty-four bytes, ending",
       "|",
       false,
       "S",
       {"a text of more than one hundred and twenty-eight bytes, cut once here",
        "and once more past the first block of sixty-four bytes, ending"}},
      {",x",
       ",",
       false,
       "a substitute text well beyond fifteen bytes",
       {"a substitute text well beyond fifteen bytes", "x"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const Views views = split(c.text, c.delims, c.trim, c.null_subst);
    EXPECT_EQ(Fields(views.begin(), views.end()), c.expected);
    expect_views_of_tokenize(c.text, c.delims, c.trim, c.null_subst, views);
  }
}

// Random texts over bytes of the set and others, NUL and the high half
// included, from a word to several kilobytes, at sets from one byte to all
// 256: the short texts and every kernel's scan, against tokenize.
TEST(SplitViews, MatchesTokenizeOnRandomTexts) {
  std::mt19937 rng(20270103);
  const std::size_t set_sizes[] = {1, 2, 3, 4, 5, 8, 16, 17, 40, 256};
  Views views;
  for (int round = 0; round < 3000; ++round) {
    std::string delims;
    const std::size_t set_size = set_sizes[round % std::size(set_sizes)];
    for (std::size_t i = 0; i < set_size; ++i) {
      delims += static_cast<char>(set_size == 256 ? i : rng());
    }
    const unsigned share = 1 + rng() % 32;
    const std::size_t len = 1 + rng() % (round % 8 == 0 ? 5000 : 200);
    std::string text(len, '\0');
    for (char &c : text) {
      c = rng() % 32 < share ? delims[rng() % delims.size()]
                             : static_cast<char>(rng());
    }
    const bool trim = rng() % 2 == 0;
    const char *const substs[] = {"", "-", "a substitute beyond 15 bytes"};
    const std::string subst = substs[rng() % 3];
    // The vector is reused, with whatever it held before.
    const std::size_t n =
        tessera::split_views(text, delims, trim, subst, views);
    ASSERT_EQ(n, views.size());
    expect_views_of_tokenize(text, delims, trim, subst, views);
    if (HasFatalFailure()) {
      FAIL() << "round " << round << " len " << len << " set " << set_size;
    }
  }
}

// A long text is split 4 KB at a time (64 blocks of 64 bytes), each chunk's
// views counted and written apart, and in chunks of more than three fields
// a block eight views are written a block whatever its count. The fixtures
// put at the chunks' edges what the count and the walk must carry over: a
// field across the edge, a delimiter on either side of it, a run of
// delimiters across it, a chunk of delimiters alone, and, in dense chunks,
// blocks of more than eight fields, empty fields among them, and the end of
// a chunk where fewer than eight views are left.
TEST(SplitViews, MatchesTokenizeAcrossChunkEdges) {
  constexpr std::size_t kChunk = 4096;
  struct Fixture {
    const char *name;
    std::string text;
  };
  const auto every = [](std::size_t len, std::size_t step, std::size_t from) {
    std::string text(len, 'x');
    for (std::size_t i = from; i < len; i += step) text[i] = ',';
    return text;
  };
  std::vector<Fixture> fixtures;
  for (const std::size_t len :
       {kChunk - 1, kChunk, kChunk + 1, 2 * kChunk + 63, 3 * kChunk + 64}) {
    fixtures.push_back({"sparse", every(len, 37, 5)});
    fixtures.push_back({"dense", every(len, 3, 1)});
    fixtures.push_back({"every other byte", every(len, 2, 0)});
    fixtures.push_back({"delimiters alone", std::string(len, ',')});
  }
  for (const std::size_t edge : {kChunk, 2 * kChunk}) {
    for (const std::size_t at : {edge - 2, edge - 1, edge, edge + 1}) {
      std::string text = every(3 * kChunk, 41, 0);
      text[at] = ',';
      fixtures.push_back({"delimiter at the edge", text});
      // A field across the edge: no delimiter within 30 bytes of it.
      std::string across = every(3 * kChunk, 41, 0);
      for (std::size_t i = at - 30; i < at + 30; ++i) across[i] = 'y';
      fixtures.push_back({"field across the edge", across});
    }
    std::string run = every(3 * kChunk, 5, 0);
    for (std::size_t i = edge - 100; i < edge + 100; ++i) run[i] = ',';
    fixtures.push_back({"run across the edge", run});
  }
  // A chunk of delimiters alone between fields, and a text that starts and
  // ends with one.
  fixtures.push_back({"a chunk of delimiters", std::string(kChunk, 'a') +
                                                   std::string(kChunk, ',') +
                                                   std::string(70, 'b')});
  fixtures.push_back(
      {"edges of delimiters",
       std::string(kChunk + 3, ',') + "field" + std::string(kChunk, ',')});
  // Dense chunks with an empty field here and there, which the eight-view
  // writing leaves to the exact walk.
  std::string sprinkled = every(4 * kChunk, 4, 0);
  for (std::size_t i = 100; i < sprinkled.size(); i += 997) sprinkled[i] = ',';
  fixtures.push_back({"dense with empty fields", sprinkled});

  Views reused;
  for (const Fixture &f : fixtures) {
    for (const bool trim : {false, true}) {
      for (const std::string_view subst :
           {std::string_view("N"), std::string_view()}) {
        SCOPED_TRACE(::testing::Message()
                     << f.name << ", " << f.text.size() << " bytes, "
                     << (trim ? "trim" : "keep")
                     << (subst.data() == nullptr ? ", null substitute" : ""));
        const Views fresh = split(f.text, ",", trim, subst);
        expect_views_of_tokenize(f.text, ",", trim, subst, fresh);
        // Into a reused vector, and into one whose capacity is exactly the
        // count: the same views, and the vector keeps its storage.
        ASSERT_EQ(tessera::split_views(f.text, ",", trim, subst, reused),
                  fresh.size());
        expect_views_of_tokenize(f.text, ",", trim, subst, reused);
        Views exact;
        exact.reserve(fresh.size());
        const std::size_t capacity = exact.capacity();
        const std::string_view *const storage = exact.data();
        tessera::split_views(f.text, ",", trim, subst, exact);
        expect_views_of_tokenize(f.text, ",", trim, subst, exact);
        EXPECT_EQ(exact.capacity(), capacity);
        EXPECT_EQ(exact.data(), storage);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Misuse throws tokenize's own text, and leaves the vector as it was.
TEST(SplitViews, EmptyTextOrSetThrowsConstantText) {
  const std::pair<std::string_view, std::string_view> misuses[] = {
      {"", ","}, {"a,b", ""}, {"", ""}};
  for (const auto &[text, delims] : misuses) {
    for (const bool trim : {false, true}) {
      Views views = {"kept"};
      try {
        tessera::split_views(text, delims, trim, "S", views);
        ADD_FAILURE() << "no exception for \"" << text << "\" at \"" << delims
                      << '"';
      } catch (const char *what) {
        EXPECT_STREQ(what, "tokenize: empty string");
      } catch (...) {
        ADD_FAILURE() << "not thrown as const char *";
      }
      EXPECT_EQ(views, Views{"kept"});
    }
  }
}

// A text that ends where readable memory does, and one that starts where it
// begins, at every length through the short texts and a few blocks: no
// read strays outside the text, which a view (unlike a string) has no
// terminating NUL or storage beyond.
TEST(SplitViews, ReadsNothingOutsideTheText) {
  const tessera_test::GuardedPage page(PROT_NONE, 'q');
  ASSERT_TRUE(page.ok());
  for (const std::string_view delims :
       {",", ",;|\t", "!\"#$%&'()*+-./:;<=>?@"}) {
    for (std::size_t len = 1; len <= 300; ++len) {
      std::string text(len, 'x');
      for (std::size_t i = 0; i < len; i += 7) text[i] = ',';
      if (len % 3 == 0) text[len - 1] = ',';
      char *const at_end = page.end() - len;
      std::memcpy(at_end, text.data(), len);
      std::memcpy(page.begin(), text.data(), len);
      for (char *const at : {at_end, page.begin()}) {
        for (const bool trim : {false, true}) {
          const std::string_view view(at, len);
          const Views views = split(view, delims, trim, "S");
          expect_views_of_tokenize(view, delims, trim, "S", views);
          if (HasFatalFailure()) FAIL() << "len " << len;
        }
      }
    }
  }
}

}  // namespace
