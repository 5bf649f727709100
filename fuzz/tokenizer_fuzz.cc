// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Fuzz target of the tokenizer. The delimiter set and the stand-in for empty
// fields are drawn from the head of the input and the text is its tail, any
// byte (zero included) allowed in each; a mode bit turns half the byte values
// of the text into delimiters, another adds sixteen delimiters to the set.
// tokenize must return what a plain model of the split returns, with trim off
// and on and with the default arguments, and must throw its text for an empty
// text or an empty set. Each scan this processor can execute is run directly as
// well, whichever one the library picks, and every result holds at most about
// twice its fields. split_views must give the model's fields as views, by the
// library's pick and by each scan, each at its place in the text or, for an
// empty one kept, the stand-in itself, and refuse what tokenize refuses with
// the same text.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "support/tokenize_model.h"
#include "targets.h"
#include "tessera/string_utils.h"
#include "tokenize/kernels.h"

// The tokenizer's internals, which this fuzz target calls directly.
using namespace tessera::tokenize_internal;

namespace tessera_fuzz {
namespace {

using Fields = std::vector<std::string>;
namespace model = tessera_test::tokenize_model;

// Whether tokenize refuses the arguments with its own text.
bool throws_empty_string(const std::string &src, const std::string &tok,
                         bool trim) {
  try {
    static_cast<void>(tokenize(src, tok, trim));
  } catch (const char *text) {
    TESSERA_FUZZ_CHECK(std::strcmp(text, "tokenize: empty string") == 0);
    return true;
  }
  return false;
}

// Whether split_views refuses the arguments with tokenize's text, leaving
// the vector as it was.
bool views_throw_empty_string(const std::string &src, const std::string &tok,
                              bool trim) {
  std::vector<std::string_view> views = {"kept"};
  try {
    static_cast<void>(tessera::split_views(src, tok, trim, "", views));
  } catch (const char *text) {
    TESSERA_FUZZ_CHECK(std::strcmp(text, "tokenize: empty string") == 0);
    TESSERA_FUZZ_CHECK(views.size() == 1 && views[0] == "kept");
    return true;
  }
  return false;
}

// Whether `views` are the model's views, each where the model puts it: the
// same bytes of the text, or the stand-in itself for an empty field kept.
bool same_views(const std::vector<std::string_view> &views,
                const std::vector<std::string_view> &expected) {
  if (views.size() != expected.size()) return false;
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (views[i].data() != expected[i].data() ||
        views[i].size() != expected[i].size()) {
      return false;
    }
  }
  return true;
}

// The memory a result keeps is proportional to its fields.
bool within_bound(const Fields &fields) {
  return fields.capacity() <= 2 * fields.size() + 64;
}

}  // namespace

void tokenizer_one_input(const std::uint8_t *data, std::size_t size) {
  ByteReader input(data, size);
  const std::uint8_t mode = input.byte();
  std::string tok = input.short_string(8);
  if ((mode & 2) != 0) {
    // Wide mode: sixteen more delimiters, the row of byte values the mode's
    // high nibble names, so that large sets are common too.
    for (int low = 0; low < 16; ++low) {
      tok += static_cast<char>((mode & 0xF0) | low);
    }
  }
  const std::string null_subst = input.short_string(8);
  std::string src = input.rest();
  if ((mode & 1) != 0 && !tok.empty()) {
    // Dense mode: every text byte with its top bit set becomes one of the
    // delimiters, so texts of many (and many empty) fields are common.
    for (char &c : src) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0x80) c = tok[b % tok.size()];
    }
  }

  for (const bool trim : {false, true}) {
    if (src.empty() || tok.empty()) {
      TESSERA_FUZZ_CHECK(throws_empty_string(src, tok, trim));
      TESSERA_FUZZ_CHECK(views_throw_empty_string(src, tok, trim));
      continue;
    }
    const Fields expected = model::fields(src, tok, trim, null_subst);
    const std::vector<std::string_view> expected_views =
        model::views(src, tok, trim, null_subst);
    const Fields got = tokenize(src, tok, trim, null_subst);
    TESSERA_FUZZ_CHECK(got == expected);
    TESSERA_FUZZ_CHECK(within_bound(got));
    std::vector<std::string_view> views;
    const std::size_t count =
        tessera::split_views(src, tok, trim, null_subst, views);
    TESSERA_FUZZ_CHECK(count == views.size());
    TESSERA_FUZZ_CHECK(same_views(views, expected_views));
    const DelimiterSet set(tok);
    for (const SplitPath &path : split_paths()) {
      if (!path.runnable) continue;
      Fields direct;
      path.split(src, set, trim, null_subst, &direct);
      TESSERA_FUZZ_CHECK(direct == expected);
      TESSERA_FUZZ_CHECK(within_bound(direct));
      views.clear();
      path.split_views(src, set, trim, null_subst, &views);
      TESSERA_FUZZ_CHECK(same_views(views, expected_views));
    }
    // Either argument alone being empty is refused too.
    TESSERA_FUZZ_CHECK(throws_empty_string("", tok, trim));
    TESSERA_FUZZ_CHECK(throws_empty_string(src, "", trim));
    TESSERA_FUZZ_CHECK(views_throw_empty_string("", tok, trim));
    TESSERA_FUZZ_CHECK(views_throw_empty_string(src, "", trim));
  }
  if (!src.empty() && !tok.empty()) {
    TESSERA_FUZZ_CHECK(tokenize(src, tok) ==
                       model::fields(src, tok, false, ""));
  }
}

}  // namespace tessera_fuzz
