// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "tessera/string_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/guarded_page.h"
#include "support/tokenize_model.h"
#include "tokenize/kernels.h"

// The tokenizer's internals, which these tests call directly.
using namespace tessera::tokenize_internal;

// Shared with the kernels' unit (string_utils_kernel_test.cc).
namespace string_utils_test {
using Fields = std::vector<std::string>;
}  // namespace string_utils_test

namespace {

using string_utils_test::Fields;
namespace model = tessera_test::tokenize_model;

struct Case {
  const char *src;
  const char *tok;
  bool trim;
  const char *null_subst;
  Fields expected;
};

void PrintTo(const Case &c, std::ostream *os) {
  *os << '"' << c.src << "\" at \"" << c.tok << "\" trim=" << c.trim
      << " subst=\"" << c.null_subst << '"';
}

const Case kCases[] = {
    {"a,b,,c", ",", false, "S", {"a", "b", "S", "c"}},
    {"a,b,,c", ",", true, "S", {"a", "b", "c"}},
    {",a,", ",", false, "S", {"S", "a", "S"}},
    {",a,", ",", true, "S", {"a"}},
    {",,", ",", false, "S", {"S", "S", "S"}},
    {",,", ",", true, "S", {}},
    {",", ",", false, "S", {"S", "S"}},
    {",", ",", true, "S", {}},
    {"a;b,c", ",;", false, "S", {"a", "b", "c"}},
    {"a;b,c", ";,", true, "S", {"a", "b", "c"}},
    // A multi-byte set is a set, never a sequence to match.
    {"a,;b", ",;", false, "S", {"a", "S", "b"}},
    {"a;,b;", ";,", false, "", {"a", "", "b", ""}},
    {"abc", ",", false, "S", {"abc"}},
    {"abc", ",", true, "S", {"abc"}},
    // Spaces are ordinary bytes, and trim strips nothing from a field.
    {"a b", ",", false, "S", {"a b"}},
    {" a , b ", ",", true, "S", {" a ", " b "}},
    {"a b", " ", false, "S", {"a", "b"}},
    {"a,,b", ",", false, "", {"a", "", "b"}},
    // Repeats in the set change nothing.
    {"x,y;z", ",,;,;", false, "S", {"x", "y", "z"}},
    // Five and more distinct delimiters.
    {"1a2b3c4d5e6", "abcde", false, "S", {"1", "2", "3", "4", "5", "6"}},
    {"ab|cd||ef", "|&^%$#", false, "-", {"ab", "cd", "-", "ef"}},
    // A substitute longer than any short-string buffer is copied whole.
    {",x",
     ",",
     false,
     "a substitute text well beyond fifteen bytes",
     {"a substitute text well beyond fifteen bytes", "x"}},
};

class TokenizeCase : public ::testing::TestWithParam<Case> {};

TEST_P(TokenizeCase, SplitsAsDocumented) {
  const Case &c = GetParam();
  EXPECT_EQ(tokenize(c.src, c.tok, c.trim, c.null_subst), c.expected);
  EXPECT_EQ(model::fields(c.src, c.tok, c.trim, c.null_subst), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TokenizeCase, ::testing::ValuesIn(kCases));

TEST(Tokenize, DefaultsKeepEmptyFieldsAsEmptyStrings) {
  EXPECT_EQ(tokenize("a,,b,", ","), (Fields{"a", "", "b", ""}));
  EXPECT_EQ(tokenize("a,,b,", ",", true), (Fields{"a", "b"}));
}

TEST(Tokenize, AnyByteValueIsADelimiterOrAFieldByte) {
  using namespace std::string_literals;
  // NUL and high bytes as delimiters.
  EXPECT_EQ(tokenize("a\0b\xFF"
                     "c\x80\x80"
                     "d"s,
                     "\x80\0\xFF"s, false, "S"),
            (Fields{"a", "b", "c", "S", "d"}));
  // ... and as field bytes. 0xAC and 0xBB are ',' and ';' with the top bit
  // set; 0x00 and 0xFF sit at both ends of the byte range.
  const std::string src = "\xAC\0,\xFF;\xBB"s;
  EXPECT_EQ(tokenize(src, ",;", false, "S"),
            (Fields{"\xAC\0"s, "\xFF", "\xBB"}));
  EXPECT_EQ(tokenize(src, "\0"s, false, "S"), (Fields{"\xAC", ",\xFF;\xBB"}));
  // A byte with the top bit set must not match its 7-bit twin.
  EXPECT_EQ(tokenize("a\xAC"
                     "b,c",
                     "\xAC", false, "S"),
            (Fields{"a", "b,c"}));
}

// One delimiter at every position of texts of every length up to a few
// vector widths, so that each position within and across a block is cut.
TEST(Tokenize, CutsAtEveryPositionOfShortTexts) {
  for (std::size_t len = 1; len <= 140; ++len) {
    for (std::size_t pos = 0; pos < len; ++pos) {
      std::string src(len, 'x');
      src[pos] = ';';
      const Fields got = tokenize(src, ",;", false, "S");
      const Fields want{pos == 0 ? "S" : src.substr(0, pos),
                        pos + 1 == len ? "S" : src.substr(pos + 1)};
      ASSERT_EQ(got, want) << "len " << len << " pos " << pos;
    }
  }
}

// Random texts over a small alphabet rich in delimiters, against the plain
// model. Lengths and delimiter sets vary so that every scanning path (one to
// four delimiters, more than four, block tails) and the batching of results
// are all crossed.
TEST(Tokenize, MatchesPlainModelOnRandomTexts) {
  std::mt19937 rng(20260415);
  const std::string alphabet = std::string("ab ,;|\0\x80\xFF", 9);
  const std::string sets[] = {",",
                              ";",
                              std::string("\0", 1),
                              "\xFF",
                              ",;",
                              ";;,",
                              std::string(",\0\x80", 3),
                              ",;| ",
                              std::string(",;|\0\x80", 5),
                              std::string("ab ,;|\0\x80\xFF", 9),
                              "z"};
  for (int round = 0; round < 3000; ++round) {
    const std::size_t len = 1 + rng() % (round < 2500 ? 300 : 5000);
    std::string src(len, 'a');
    for (char &c : src) c = alphabet[rng() % alphabet.size()];
    const std::string &tok = sets[rng() % (sizeof sets / sizeof sets[0])];
    const bool trim = rng() % 2 == 0;
    const std::string subst = rng() % 2 ? "" : "<empty>";
    ASSERT_EQ(tokenize(src, tok, trim, subst),
              model::fields(src, tok, trim, subst))
        << "round " << round;
  }
}

// A text of a million bytes and a quarter of a million fields, whose
// delimiters grow denser towards the end so that the result outgrows what
// the start of the text suggests.
TEST(Tokenize, LongTextWithChangingDensityMatchesPlainModel) {
  std::mt19937 rng(7);
  std::string src;
  src.reserve(1 << 20);
  while (src.size() < (1u << 20)) {
    const std::size_t max_field = src.size() < (1u << 19) ? 40 : 3;
    src.append(rng() % max_field, 'a' + static_cast<char>(rng() % 26));
    src.push_back(rng() % 2 ? ',' : ';');
  }
  for (bool trim : {false, true}) {
    const Fields got = tokenize(src, ";,", trim, "S");
    ASSERT_EQ(got, model::fields(src, ";,", trim, "S")) << trim;
    if (!trim) {
      EXPECT_EQ(got.size(), static_cast<std::size_t>(
                                std::count(src.begin(), src.end(), ',') +
                                std::count(src.begin(), src.end(), ';')) +
                                1);
    }
  }
}

// The exception is a bare pointer to constant text, not a class object; the
// model refuses the same arguments with the same text.
void expect_empty_string_throw(const std::string &src, const std::string &tok) {
  const auto by_tokenize = [&] {
    static_cast<void>(tokenize(src, tok, false, "S"));
  };
  const auto by_model = [&] {
    static_cast<void>(model::fields(src, tok, false, "S"));
  };
  const std::pair<const char *, std::function<void()>> calls[] = {
      {"tokenize", by_tokenize}, {"the model", by_model}};
  for (const auto &[name, call] : calls) {
    try {
      call();
      ADD_FAILURE() << "no exception from " << name << " for src \"" << src
                    << "\" tok \"" << tok << '"';
    } catch (const char *what) {
      EXPECT_STREQ(what, "tokenize: empty string") << name;
    } catch (...) {
      ADD_FAILURE() << name << ": not thrown as const char *";
    }
  }
}

TEST(Tokenize, EmptyTextOrSetThrowsConstantText) {
  expect_empty_string_throw("", ",");
  expect_empty_string_throw("a,b", "");
  expect_empty_string_throw("", "");
  // Trimming does not turn misuse into an empty result.
  EXPECT_THROW(static_cast<void>(tokenize("", ",", true)), const char *);
}

// Every scan, whichever this processor would pick, against the model. The
// paths are called directly, each on the kernels it chooses by set size.

}  // namespace

// Found by argument-dependent lookup, in the namespace of the path.
namespace tessera::tokenize_internal {
void PrintTo(const SplitPath &path, std::ostream *os) { *os << path.name; }
}  // namespace tessera::tokenize_internal

namespace {

class TokenizePath : public ::testing::TestWithParam<SplitPath> {
 protected:
  void SetUp() override {
    if (!GetParam().runnable) {
      GTEST_SKIP() << "this processor cannot execute " << GetParam().name;
    }
  }
  static Fields split(const std::string &src, const std::string &tok, bool trim,
                      const std::string &null_subst) {
    Fields out;
    GetParam().split(src, DelimiterSet(tok), trim, null_subst, &out);
    return out;
  }
  // The path's views, as strings. Each view must also lie where the model
  // puts its field: at its cut of `src`, or `null_subst` itself for an empty
  // field kept.
  static Fields split_views(const std::string &src, const std::string &tok,
                            bool trim, const std::string &null_subst) {
    std::vector<std::string_view> views;
    GetParam().split_views(src, DelimiterSet(tok), trim, null_subst, &views);
    const std::vector<std::string_view> want =
        model::views(src, tok, trim, null_subst);
    const auto where = [&](std::string_view view) {
      const auto at = reinterpret_cast<std::uintptr_t>(view.data());
      const auto text = reinterpret_cast<std::uintptr_t>(src.data());
      if (view.data() == null_subst.data()) return std::string("substitute");
      if (at < text || at > text + src.size()) return std::string("elsewhere");
      return "offset " + std::to_string(at - text);
    };
    for (std::size_t i = 0; i < std::min(views.size(), want.size()); ++i) {
      if (views[i].data() != want[i].data() ||
          views[i].size() != want[i].size()) {
        ADD_FAILURE() << "view " << i << " at " << where(views[i]) << ", "
                      << views[i].size() << " bytes; the model's at "
                      << where(want[i]) << ", " << want[i].size();
        break;
      }
    }
    return Fields(views.begin(), views.end());
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, TokenizePath,
                         ::testing::ValuesIn(split_paths()),
                         [](const auto &info) { return info.param.name; });

}  // namespace

// Shared with the kernels' unit (string_utils_kernel_test.cc).
namespace string_utils_test {
// A set of `size` distinct bytes drawn from all 256, NUL and the high half
// included.
std::string random_set(std::size_t size, std::mt19937 &rng) {
  std::vector<char> bytes(256);
  for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
  std::shuffle(bytes.begin(), bytes.end(), rng);
  return std::string(bytes.begin(), bytes.begin() + size);
}
}  // namespace string_utils_test

namespace {

using string_utils_test::random_set;

// Random texts for sets of every size class each path tells apart (one to
// four bytes compare, more go by tables), with texts from a few bytes to
// several blocks and field lengths from dense to a few hundred bytes.
TEST_P(TokenizePath, MatchesPlainModelOnRandomTexts) {
  std::mt19937 rng(20261222);
  const std::size_t set_sizes[] = {1, 2, 3, 4, 5, 6, 7, 16, 64, 200, 255, 256};
  for (int round = 0; round < 1200; ++round) {
    const std::size_t set_size = set_sizes[round % std::size(set_sizes)];
    const std::string tok = random_set(set_size, rng);
    // Field bytes from the set and outside it, in a ratio that varies.
    const std::string others = random_set(256, rng);
    const unsigned delimiter_share = 1 + rng() % 64;
    const std::size_t len = 1 + rng() % (round % 10 == 0 ? 3000 : 200);
    std::string src(len, '\0');
    for (char &c : src) {
      c = rng() % 64 < delimiter_share ? tok[rng() % tok.size()]
                                       : others[rng() % others.size()];
    }
    const bool trim = rng() % 2 == 0;
    // Substitutes that a short string holds, and one that it does not.
    const char *const substs[] = {"", "<empty>",
                                  "a substitute longer than fifteen bytes"};
    const std::string subst = substs[rng() % 3];
    ASSERT_EQ(split(src, tok, trim, subst),
              model::fields(src, tok, trim, subst))
        << "round " << round << " set size " << set_size;
  }
}

// Each path's views against the model, on texts as above.
TEST_P(TokenizePath, ViewsMatchPlainModelOnRandomTexts) {
  std::mt19937 rng(20270103);
  const std::size_t set_sizes[] = {1, 2, 3, 4, 5, 7, 16, 64, 256};
  for (int round = 0; round < 900; ++round) {
    const std::size_t set_size = set_sizes[round % std::size(set_sizes)];
    const std::string tok = random_set(set_size, rng);
    const std::string others = random_set(256, rng);
    const unsigned delimiter_share = 1 + rng() % 64;
    const std::size_t len = 1 + rng() % (round % 10 == 0 ? 3000 : 300);
    std::string src(len, '\0');
    for (char &c : src) {
      c = rng() % 64 < delimiter_share ? tok[rng() % tok.size()]
                                       : others[rng() % others.size()];
    }
    const bool trim = rng() % 2 == 0;
    const std::string subst = rng() % 2 ? "" : "<empty>";
    ASSERT_EQ(split_views(src, tok, trim, subst),
              model::fields(src, tok, trim, subst))
        << "round " << round << " set size " << set_size;
  }
}

// A set for each kind of kernel, every one holding ';' and not 'x': one,
// two, three and four bytes (compares); two and three consecutive ones (a
// run); delimiters of distinct low nibbles; two sharing one low nibble, of
// seven bits and not; two sharing each of two nibbles, of seven bits and not;
// five sharing one; runs of consecutive values: one, one with a lone byte (the
// run across 0xFF and 0), two; and rows too many and too different for any
// kernel of a structured set.
std::vector<std::string> kernel_sets() {
  std::string two_runs;
  for (int b = 0x20; b <= 0x3B; ++b) two_runs += static_cast<char>(b);
  for (int b = 0x80; b <= 0x8F; ++b) two_runs += static_cast<char>(b);
  std::string wide;
  for (unsigned high = 0; high < 16; ++high) {
    for (unsigned step = 0; step < 3; ++step) {
      const auto b = static_cast<char>(high << 4U | ((high + step) & 15U));
      if (b != 'x') wide += b;
    }
  }
  wide += ';';
  return {";",
          ",;",
          ":;",
          ",;|",
          ":;<",
          ",;|\t",
          std::string("\0\x11\x22\x33\x44\x55\x66\x77\x88;", 10),
          ",;:|!?",
          ",;|\x80",
          ",|;{",
          ",|;\xBB",
          ",<L\\|;",
          "789:;<",
          std::string("\xFB\xFC\xFD\xFE\xFF\0\x01;", 8),
          two_runs,
          wide};
}

// `len` bytes of 'x' with a ';' at each of `cuts` (ascending), and the fields
// that gives with empty ones as "S".
std::pair<std::string, Fields> cut_text(std::size_t len,
                                        const std::vector<std::size_t> &cuts) {
  std::string src(len, 'x');
  Fields want;
  std::size_t start = 0;
  for (const std::size_t cut : cuts) {
    src[cut] = ';';
    want.push_back(cut == start ? "S" : src.substr(start, cut - start));
    start = cut + 1;
  }
  want.push_back(start == len ? "S" : src.substr(start));
  return {src, want};
}

// One delimiter at every position of texts of up to two blocks and a tail.
TEST_P(TokenizePath, CutsAtEveryPositionOfShortTexts) {
  for (const std::string &tok : kernel_sets()) {
    for (std::size_t len = 1; len <= 130; ++len) {
      for (std::size_t pos = 0; pos < len; ++pos) {
        const auto [src, want] = cut_text(len, {pos});
        ASSERT_EQ(split(src, tok, false, "S"), want)
            << "set \"" << tok << "\" len " << len << " pos " << pos;
        ASSERT_EQ(split_views(src, tok, false, "S"), want)
            << "views, set \"" << tok << "\" len " << len << " pos " << pos;
      }
    }
  }
}

// Long runs without a delimiter are crossed kClearBytes at a time once a
// block of 64 has none: one delimiter, and two at distances around a block
// and a step, at every position of texts several steps long, so that runs
// end at every byte of a step, just before and after the point where the
// steps begin, and in the tail where no whole step is left.
TEST_P(TokenizePath, CutsLongRunsAtEveryPosition) {
  const std::size_t len = 64 + 2 * kClearBytes + 37;
  const std::size_t gaps[] = {
      1, 63, 64, 65, 127, 128, kClearBytes, kClearBytes + 1, kClearBytes + 64};
  for (const std::string &tok : kernel_sets()) {
    for (std::size_t pos = 0; pos < len; ++pos) {
      const auto [src, want] = cut_text(len, {pos});
      ASSERT_EQ(split(src, tok, false, "S"), want)
          << "set \"" << tok << "\" pos " << pos;
      ASSERT_EQ(split_views(src, tok, false, "S"), want)
          << "views, set \"" << tok << "\" pos " << pos;
      for (const std::size_t gap : gaps) {
        if (pos + gap >= len || pos % 8 != 0) continue;
        const auto [src2, want2] = cut_text(len, {pos, pos + gap});
        ASSERT_EQ(split(src2, tok, false, "S"), want2)
            << "set \"" << tok << "\" pos " << pos << " gap " << gap;
      }
    }
  }
}

// Short fields are built by a copy of fixed length where that stays within
// the text and its terminating NUL: texts that end in a short field, at
// every length, keep only their own bytes.
TEST_P(TokenizePath, ShortFieldsAtTheEndOfTheTextKeepTheirLength) {
  for (std::size_t len = 1; len <= 40; ++len) {
    std::string src;
    for (std::size_t i = 0; i < len; ++i) {
      src += static_cast<char>(i % 3 == 2 ? ',' : 'a' + i % 26);
    }
    for (const bool trim : {false, true}) {
      ASSERT_EQ(split(src, ",", trim, "S"), model::fields(src, ",", trim, "S"))
          << "len " << len;
    }
  }
}

// Long fields are copied in pieces of FieldCollector::kPiece bytes, up to
// kPieces of them, and whole beyond: fields of those lengths and one byte
// either side, each byte a letter that depends on its place in the text,
// keep every byte in place.
TEST_P(TokenizePath, LongFieldsKeepTheirBytesAroundThePieceLengths) {
  constexpr std::size_t kPiece = FieldCollector::kPiece;
  constexpr std::size_t kWhole = FieldCollector::kPieces * kPiece;
  std::string src;
  for (const std::size_t len :
       {kPiece - 1, kPiece, kPiece + 1, 2 * kPiece - 1, 2 * kPiece,
        2 * kPiece + 1, kWhole - 1, kWhole, kWhole + 1}) {
    for (std::size_t i = 0; i < len; ++i) {
      src += static_cast<char>('a' + src.size() * 7 % 26);
    }
    src += ';';
  }
  src += std::string(kPiece + 5, 'z');  // the last field too
  for (const bool trim : {false, true}) {
    ASSERT_EQ(split(src, ";", trim, "S"), model::fields(src, ";", trim, "S"));
  }
}

// Fields of every length from 15 to 129 bytes, twice over in a shuffled
// order with a few empty ones and a few of several blocks, each byte telling
// its position: a text long and dense enough to be counted ahead, whose
// fields average more than 48 bytes as a log's lines do, so that each length
// takes the copy that suits lengths around 64 and each field is looked for
// from its start. The last two fields, one of 40 bytes or 150 and one
// without its delimiter, end the text at every distance that the search from
// a field's start tells apart.
TEST_P(TokenizePath, LineLengthFieldsKeepTheirBytes) {
  std::vector<std::size_t> lengths;
  for (int twice = 0; twice < 2; ++twice) {
    for (std::size_t len = 15; len <= 129; ++len) lengths.push_back(len);
  }
  for (const std::size_t len : {0, 0, 0, 191, 192, 193, 700}) {
    lengths.push_back(len);
  }
  std::mt19937 rng(72);
  std::shuffle(lengths.begin(), lengths.end(), rng);
  std::string lines;
  const auto append = [](std::string &text, std::size_t len) {
    for (std::size_t i = 0; i < len; ++i) {
      text += static_cast<char>('!' + (text.size() * 5 + i) % 90);
    }
  };
  for (const std::size_t len : lengths) {
    append(lines, len);
    lines += '\n';
  }
  for (const std::size_t before : {40, 150}) {
    for (const std::size_t last :
         {0, 1, 30, 63, 64, 127, 128, 129, 191, 192, 500}) {
      std::string src = lines;
      append(src, before);
      src += '\n';
      append(src, last);
      for (const bool trim : {false, true}) {
        ASSERT_EQ(split(src, "\n", trim, "S"),
                  model::fields(src, "\n", trim, "S"))
            << "before " << before << " last " << last << " trim " << trim;
      }
    }
  }
}

// Once a dense text is counted ahead, its fields are built as they end. A
// head of short fields, then fields of every length the copies tell apart
// (the pieces of long fields included) with an empty field now and then,
// and short fields whose bytes end near the end of the text: under trim as
// kept, at a set that is compared and at one that is looked up.
TEST_P(TokenizePath, CountedTextsKeepFieldsOfEveryLength) {
  constexpr std::size_t kPiece = FieldCollector::kPiece;
  std::string base;
  for (int i = 0; i < 200; ++i) base += "ab,";
  const std::size_t lengths[] = {
      16, 17,  31,  32,  33,  63,         64,     65,         96,
      97, 127, 128, 129, 200, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 7};
  for (const std::size_t len : lengths) {
    for (std::size_t i = 0; i < len; ++i) {
      base += static_cast<char>('a' + base.size() * 7 % 26);
    }
    base += len % 2 == 0 ? ";" : ";;";
  }
  for (const char *tok : {",;", ",;!#$%&()*+-./:<="}) {
    for (std::size_t last = 1; last <= 15; ++last) {
      const std::string src = base + std::string(last, 'q') + ",r";
      for (const bool trim : {false, true}) {
        ASSERT_EQ(split(src, tok, trim, "S"),
                  model::fields(src, tok, trim, "S"))
            << "set " << tok << " last " << last << " trim " << trim;
      }
    }
  }
}

// A dense text is counted once its first batch fills, and reserved for
// exactly: the batch's last field ends in a whole block or in the text's
// tail, at every place in it, after a head that moves it through the block,
// with empty fields among the short ones and a tail of every length the
// count of a tail tells apart. The count must be exact, or the result holds
// more room than fields.
TEST_P(TokenizePath, DenseTextsAreReservedExactlyWhereverTheCountStarts) {
  const std::size_t batch = FieldCollector::kBatch;
  for (std::size_t head = 0; head < 64; ++head) {
    for (const std::size_t tail : {0, 1, 2, 15, 16, 40, 63, 64, 65, 100}) {
      std::string src(head, 'h');
      for (std::size_t i = 0; i < batch; ++i) src += i % 5 == 0 ? "," : "a,";
      for (std::size_t i = 0; i < tail; ++i) src += i % 3 == 2 ? ',' : 'b';
      for (const bool trim : {false, true}) {
        const Fields got = split(src, ",", trim, "S");
        ASSERT_EQ(got, model::fields(src, ",", trim, "S"))
            << "head " << head << " tail " << tail << " trim " << trim;
        EXPECT_EQ(got.capacity(), got.size())
            << "head " << head << " tail " << tail << " trim " << trim;
      }
    }
  }
}

// The reservation follows what the text holds, on every path.
TEST_P(TokenizePath, CapacityStaysWithinTwiceTheFields) {
  const std::string head = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "a,";
    return s;
  }();
  const std::string texts[] = {
      head + std::string(1 << 18, 'x'),
      head + std::string(1 << 18, ','),
      std::string(1 << 18, 'x') + head,
      head + std::string(1 << 16, 'y') + head + head,
  };
  for (const std::string &src : texts) {
    for (const bool trim : {false, true}) {
      const Fields got = split(src, ",", trim, "");
      EXPECT_LE(got.capacity(), 2 * got.size() + 64) << "size " << got.size();
      ASSERT_EQ(got, model::fields(src, ",", trim, ""));
    }
  }
}

// Indented texts, as an ID database's lines are: a run of delimiters before
// most fields, so that under trim the rest of the text is split from each
// field's start and the empty fields are never met. Fields cross blocks and
// run past the span crossed at once, and the text ends in a field, in a run
// of delimiters or in a long field.
TEST_P(TokenizePath, IndentedTextsMatchThePlainModel) {
  std::mt19937 rng(20261225);
  const std::string sets[] = {";", ";\t", ",;|\t"};
  for (int round = 0; round < 90; ++round) {
    const std::string &tok = sets[round % 3];
    std::string src;
    while (src.size() < 6000) {
      for (unsigned indent = rng() % 4; indent > 0; --indent) {
        src += tok[rng() % tok.size()];
      }
      const std::size_t len = rng() % 8 == 0 ? 1 + rng() % 900 : 1 + rng() % 90;
      for (std::size_t i = 0; i < len; ++i) {
        src += static_cast<char>('a' + rng() % 26);
      }
      src += tok.back();
    }
    switch (round / 3 % 3) {
      case 0:
        src.pop_back();
        break;
      case 1:
        src += tok + tok;
        break;
      default:
        src += std::string(700, 'z');
    }
    for (const bool trim : {true, false}) {
      ASSERT_EQ(split(src, tok, trim, "S"), model::fields(src, tok, trim, "S"))
          << "round " << round << (trim ? " trim" : " keep");
    }
  }
}

}  // namespace
