// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "tessera/string_utils.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/attributes.h"
#include "base/cpu.h"
#include "tokenize/kernels.h"
#include "tokenize/short_text.h"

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

#elif defined(__aarch64__)

void split(const std::string &src, const DelimiterSet &set, bool trim,
           const std::string &null_subst, std::vector<std::string> *out) {
  NeonPath::split(src, set, trim, null_subst, out);
}

#else

void split(const std::string &src, const DelimiterSet &set, bool trim,
           const std::string &null_subst, std::vector<std::string> *out) {
  PortablePath::split(src, set, trim, null_subst, out);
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
