// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "tessera/string_utils.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/attributes.h"
#include "base/cpu.h"
#include "tokenize/kernels.h"
#include "tokenize/short_text.h"

// The tokenizer's internals, shared with the paths' own source files.
using namespace tessera::tokenize_internal;

namespace {

#if defined(__x86_64__)

// Called by the dynamic linker while it relocates the library: the widest
// scan the processor can execute.
[[maybe_unused]] SplitFunction resolve_split() __asm__("tessera_resolve_split");

TESSERA_RESOLVER SplitFunction resolve_split() {
  return first_runnable(Paths(), cpu_features());
}

void split(const std::string &src, const DelimiterSet &set, bool trim,
           const std::string &null_subst, std::vector<std::string> *out)
    __attribute__((ifunc("tessera_resolve_split")));

// The same for views.
[[maybe_unused]] SplitViewsFunction resolve_split_views() __asm__(
    "tessera_resolve_split_views");

TESSERA_RESOLVER SplitViewsFunction resolve_split_views() {
  return first_runnable_views(Paths(), cpu_features());
}

void split_views_at(std::string_view text, const DelimiterSet &set, bool trim,
                    std::string_view null_subst,
                    std::vector<std::string_view> *fields)
    __attribute__((ifunc("tessera_resolve_split_views")));

#elif defined(__aarch64__)

void split(const std::string &src, const DelimiterSet &set, bool trim,
           const std::string &null_subst, std::vector<std::string> *out) {
  NeonPath::split(src, set, trim, null_subst, out);
}

void split_views_at(std::string_view text, const DelimiterSet &set, bool trim,
                    std::string_view null_subst,
                    std::vector<std::string_view> *fields) {
  NeonPath::split_views(text, set, trim, null_subst, fields);
}

#else

void split(const std::string &src, const DelimiterSet &set, bool trim,
           const std::string &null_subst, std::vector<std::string> *out) {
  PortablePath::split(src, set, trim, null_subst, out);
}

void split_views_at(std::string_view text, const DelimiterSet &set, bool trim,
                    std::string_view null_subst,
                    std::vector<std::string_view> *fields) {
  PortablePath::split_views(text, set, trim, null_subst, fields);
}

#endif

// Longer texts, and larger sets: the set's forms and the scans. Kept out of
// the exported function, whose short calls then need neither the frame of
// the set nor the saving of registers that the scans use.
__attribute__((noinline)) void split_at_set(const std::string &src,
                                            const std::string &tok, bool trim,
                                            const std::string &null_subst,
                                            std::vector<std::string> *out) {
  split(src, DelimiterSet(tok), trim, null_subst, out);
}

// As split_at_set, into views.
__attribute__((noinline)) void split_views_at_set(
    std::string_view text, std::string_view delims, bool trim,
    std::string_view null_subst, std::vector<std::string_view> *fields) {
  split_views_at(text, DelimiterSet(delims), trim, null_subst, fields);
}

}  // namespace

// The exported signature takes the delimiter set and the stand-in by value.
// NOLINTBEGIN(performance-unnecessary-value-param)
TESSERA_EXPORT std::vector<std::string> tokenize(const std::string &src,
                                                 const std::string tok,
                                                 bool trim,
                                                 const std::string null_subst) {
  if (src.empty() || tok.empty()) throw "tokenize: empty string";

  std::vector<std::string> result;
#if defined(__x86_64__)
  // A word or a line is split by direct compares, without the set's forms
  // that the scans of longer texts read.
  if (takes_short_text(src.size(), tok.size())) {
    const ShortMask mask = short_text_mask(src, tok, !trim);
    if ((mask.low | mask.high) == 0) {
      whole_short_text(src, result);
    } else {
      split_short_text(src, mask.low, mask.high,
                       trim ? 0 : count_marks(mask.marked, mask.lanes), trim,
                       null_subst, result);
    }
    return result;
  }
#endif
  split_at_set(src, tok, trim, null_subst, &result);
  return result;
}
// NOLINTEND(performance-unnecessary-value-param)

namespace tessera {

TESSERA_EXPORT std::size_t split_views(std::string_view text,
                                       std::string_view delims, bool trim,
                                       std::string_view null_subst,
                                       std::vector<std::string_view> &fields) {
  if (text.empty() || delims.empty()) throw "tokenize: empty string";
  fields.clear();
#if defined(__x86_64__)
  if (takes_short_text(text.size(), delims.size())) {
    split_short_views(text, delims, trim, null_subst, fields);
    return fields.size();
  }
#endif
  try {
    split_views_at_set(text, delims, trim, null_subst, &fields);
  } catch (const std::bad_alloc &) {
    // The chunks already written go with the call that failed.
    fields.clear();
    throw;
  }
  return fields.size();
}

}  // namespace tessera
