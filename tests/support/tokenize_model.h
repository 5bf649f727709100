// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// A reference model of the tokenizer for the unit tests, the fuzz target and
// the benchmarks' floors, written straight from the rule: the text is read
// one byte at a time, every byte that occurs in the delimiter set ends the
// current field, and the end of the text ends the last one. An empty field
// becomes the substitute, or is dropped when `trim` is set; nothing else is
// ever dropped or changed. An empty text or an empty set is refused with
// the tokenizer's own exception, a pointer to "tokenize: empty string".
// Slow and plain on purpose, so that the library's scans are checked
// against the rule and not only against each other.
//
// The model gives the fields where they lie in the text (cuts), as views
// into the text and the substitute (views), or as strings (fields). A kept
// empty field's cut is its place in the text with no bytes; its view is the
// substitute itself.
//
// Example:
//
//   namespace model = tessera_test::tokenize_model;
//   std::vector<std::string> want = model::fields("a,,b", ",", false, "-");
//   // {"a", "-", "b"}
//   std::vector<model::Cut> at = model::cuts("a,,b", ",", true);
//   // {{0, 1}, {3, 1}}

#ifndef TESSERA_TESTS_SUPPORT_TOKENIZE_MODEL_H_
#define TESSERA_TESTS_SUPPORT_TOKENIZE_MODEL_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessera_test::tokenize_model {

// A field's place in the text: its first byte's offset and its length.
struct Cut {
  std::size_t begin;
  std::size_t size;
};

inline bool operator==(const Cut &a, const Cut &b) {
  return a.begin == b.begin && a.size == b.size;
}

// The fields of `text` at every byte of `delims`, in order, as cuts; empty
// ones left out when `trim` is set.
std::vector<Cut> cuts(std::string_view text, std::string_view delims,
                      bool trim);

// The same fields as views: into `text`, and `null_subst` itself for each
// empty field kept.
std::vector<std::string_view> views(std::string_view text,
                                    std::string_view delims, bool trim,
                                    std::string_view null_subst);

// The same fields as strings: what tokenize(text, delims, trim, null_subst)
// returns.
std::vector<std::string> fields(std::string_view text, std::string_view delims,
                                bool trim, std::string_view null_subst);

}  // namespace tessera_test::tokenize_model

#endif  // TESSERA_TESTS_SUPPORT_TOKENIZE_MODEL_H_
