// Copyright 2026 The tessera Authors.

#include "tessera/string_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

// The splitting rule written the plain way: find the next delimiter, cut,
// substitute or drop the empty field, repeat; then the rest of the text.
Fields reference_tokenize(const std::string &src, const std::string &tok,
                          bool trim, const std::string &null_subst) {
  Fields out;
  std::size_t pre_index = 0;
  for (;;) {
    const std::size_t index = src.find_first_of(tok, pre_index);
    if (index == std::string::npos) break;
    const std::size_t len = index - pre_index;
    if (len > 0) {
      out.push_back(src.substr(pre_index, len));
    } else if (!trim) {
      out.push_back(null_subst);
    }
    pre_index = index + 1;
  }
  const std::string endstr = src.substr(pre_index);
  if (!endstr.empty()) {
    out.push_back(endstr);
  } else if (!trim) {
    out.push_back(null_subst);
  }
  return out;
}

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
  EXPECT_EQ(reference_tokenize(c.src, c.tok, c.trim, c.null_subst), c.expected);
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
              reference_tokenize(src, tok, trim, subst))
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
    ASSERT_EQ(got, reference_tokenize(src, ";,", trim, "S")) << trim;
    if (!trim) {
      EXPECT_EQ(got.size(), static_cast<std::size_t>(
                                std::count(src.begin(), src.end(), ',') +
                                std::count(src.begin(), src.end(), ';')) +
                                1);
    }
  }
}

// The exception is a bare pointer to constant text, not a class object.
void expect_empty_string_throw(const std::string &src, const std::string &tok) {
  try {
    tokenize(src, tok, false, "S");
    ADD_FAILURE() << "no exception for src \"" << src << "\" tok \"" << tok
                  << '"';
  } catch (const char *what) {
    EXPECT_STREQ(what, "tokenize: empty string");
  } catch (...) {
    ADD_FAILURE() << "not thrown as const char *";
  }
}

TEST(Tokenize, EmptyTextOrSetThrowsConstantText) {
  expect_empty_string_throw("", ",");
  expect_empty_string_throw("a,b", "");
  expect_empty_string_throw("", "");
  // Trimming does not turn misuse into an empty result.
  EXPECT_THROW(tokenize("", ",", true), const char *);
}

}  // namespace
