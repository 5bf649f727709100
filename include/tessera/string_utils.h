// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// string_utils: splitting a text into fields at a set of delimiter bytes.
//
// `tokenize` cuts `src` at every byte that occurs anywhere in `tok`. Each byte
// of `tok` is a delimiter on its own; order and repeats in `tok` do not
// matter, and a multi-byte `tok` is never matched as a sequence. A field is
// the run of bytes between two neighbouring delimiters, or between either end
// of the text and the nearest delimiter. There is no quoting, escaping or
// whitespace handling: a space is an ordinary byte unless it is in `tok`, and
// every byte value, NUL and bytes >= 0x80 included, may appear in `src` or in
// `tok`.
//
// Empty fields are the only ones that `trim` changes:
//
//   trim == false   every field is kept, and an empty field is replaced by
//                   `null_subst`; the result has exactly one element more
//                   than `src` has delimiter bytes.
//   trim == true    empty fields are dropped (nothing is substituted); the
//                   result holds the non-empty fields in order and may be
//                   empty. No byte is ever stripped from a field.
//
// Errors: an empty `src` or an empty `tok` is misuse, reported by throwing a
// pointer to the constant text "tokenize: empty string" (not an exception
// class object); catch it as `const char *`. If memory runs out the partial
// result is released and `std::bad_alloc` reaches the caller unchanged.
//
// Memory follows the result, whatever the text: the returned vector's
// capacity is at most about twice its size, and no allocation made during
// the call is larger than that vector or the longest field.
//
// The function keeps no state and is safe on any number of threads, provided
// no other thread changes `src` during the call.
//
// Example:
//
//   std::vector<std::string> v = tokenize("a,b,,c;d", ",;", false, "-");
//   // v is {"a", "b", "-", "c", "d"}
//
//   std::vector<std::string> w = tokenize(",a,,b,", ",", true);
//   // w is {"a", "b"}
//
//   try {
//     std::vector<std::string> v = tokenize("", ",");
//   } catch (const char *what) {
//     // what is "tokenize: empty string"
//   }
//
// `tessera::split_views` gives the same fields as views, without building a
// string: into the text, and for each empty field kept a view of
// `null_subst`. The views are valid while the text and the substitute are.
//
//   std::vector<std::string_view> fields;
//   tessera::split_views("a,b,,c;d", ",;", false, "-", fields);
//   // fields is {"a", "b", "-", "c", "d"}

#ifndef TESSERA_STRING_UTILS_H_
#define TESSERA_STRING_UTILS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tessera/internal/standard_library.h"

// Splits `src` at every byte that occurs in `tok` and returns the fields in
// order. With `trim` false each empty field comes back as a copy of
// `null_subst` (which may itself be empty); with `trim` true empty fields are
// left out. Throws `const char *` "tokenize: empty string" when `src` or `tok`
// is empty, and passes `std::bad_alloc` on unchanged. `tok` and `null_subst`
// are taken by value because the library's binary interface fixes it so;
// neither the caller's strings nor `src` are modified.
[[nodiscard]] std::vector<std::string> tokenize(
    const std::string &src, const std::string tok, bool trim = false,
    const std::string null_subst = "");

namespace tessera {

// Clears `fields`, then appends the fields that tokenize(text, delims, trim,
// null_subst) returns, as views: into `text`, and for each empty field kept,
// a view of `null_subst` (its data and size). Returns fields.size(). Throws
// `const char *` "tokenize: empty string" when `text` or `delims` is empty,
// leaving `fields` as it was. Allocates only when `fields` lacks the
// capacity for the result; `std::bad_alloc` is passed on with `fields`
// empty and valid.
std::size_t split_views(std::string_view text, std::string_view delims,
                        bool trim, std::string_view null_subst,
                        std::vector<std::string_view> &fields);

}  // namespace tessera

#endif  // TESSERA_STRING_UTILS_H_
