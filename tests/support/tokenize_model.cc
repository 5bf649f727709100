// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "support/tokenize_model.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessera_test::tokenize_model {
namespace {

// Whether `c` is one of the bytes of `delims`, each a delimiter on its own.
bool is_delimiter(char c, std::string_view delims) {
  for (const char d : delims) {
    if (c == d) return true;
  }
  return false;
}

}  // namespace

std::vector<Cut> cuts(std::string_view text, std::string_view delims,
                      bool trim) {
  if (text.empty() || delims.empty()) throw "tokenize: empty string";
  std::vector<Cut> out;
  std::size_t begin = 0;
  // The field that ends just before `end`, a delimiter or the end of the
  // text.
  const auto end_field = [&](std::size_t end) {
    const std::size_t size = end - begin;
    if (size != 0 || !trim) out.push_back({begin, size});
    begin = end + 1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_delimiter(text[i], delims)) end_field(i);
  }
  end_field(text.size());
  return out;
}

std::vector<std::string_view> views(std::string_view text,
                                    std::string_view delims, bool trim,
                                    std::string_view null_subst) {
  std::vector<std::string_view> out;
  for (const Cut &cut : cuts(text, delims, trim)) {
    out.push_back(cut.size == 0 ? null_subst
                                : text.substr(cut.begin, cut.size));
  }
  return out;
}

std::vector<std::string> fields(std::string_view text, std::string_view delims,
                                bool trim, std::string_view null_subst) {
  std::vector<std::string> out;
  for (const std::string_view view : views(text, delims, trim, null_subst)) {
    out.emplace_back(view);
  }
  return out;
}

}  // namespace tessera_test::tokenize_model
