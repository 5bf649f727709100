// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The definitions of a path's entry points (kernels.h), for the one source
// file of each path: TESSERA_DEFINE_SPLIT_PATH(path, attributes) there
// compiles the path's split by each of its kernels and the entry points that
// pick among them. No other unit includes this header, so every kernel's
// split is compiled once per build.
//
// Contract: the attributes given are those of the path's declaration in
// kernels.h; a path that borrows kernels (`Borrowed`, `Lender`) calls the
// lender's split by each of them, which the lender's own file compiles.

#ifndef TESSERA_SRC_TOKENIZE_SPLIT_PATH_H_
#define TESSERA_SRC_TOKENIZE_SPLIT_PATH_H_

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/attributes.h"
#include "tokenize/delimiter_set.h"
#include "tokenize/kernels.h"
#include "tokenize/scan.h"

namespace tessera::tokenize_internal {

// Splits with the first kernel of the list that fits the set, by the split
// of that kernel alone that `Path` (or the path it borrows it from) compiles
// for its instruction set.
template <class Path, class Kernel, class... Others>
TESSERA_ALWAYS_INLINE void split_first_fit(
    KernelList<Kernel, Others...> /*list*/, const std::string &src,
    const DelimiterSet &set, bool trim, const std::string &null_subst,
    std::vector<std::string> *out) {
  if constexpr (sizeof...(Others) != 0) {
    if (!Kernel::fits(set)) {
      return split_first_fit<Path>(KernelList<Others...>(), src, set, trim,
                                   null_subst, out);
    }
  }
  SplitOwner<Path, Kernel>::type::template split_by<Kernel>(src, set, trim,
                                                            null_subst, out);
}

// As split_first_fit, into views.
template <class Path, class Kernel, class... Others>
TESSERA_ALWAYS_INLINE void split_views_first_fit(
    KernelList<Kernel, Others...> /*list*/, std::string_view text,
    const DelimiterSet &set, bool trim, std::string_view null_subst,
    std::vector<std::string_view> *fields) {
  if constexpr (sizeof...(Others) != 0) {
    if (!Kernel::fits(set)) {
      return split_views_first_fit<Path>(KernelList<Others...>(), text, set,
                                         trim, null_subst, fields);
    }
  }
  SplitOwner<Path, Kernel>::type::template split_views_by<Kernel>(
      text, set, trim, null_subst, fields);
}

// The split by each kernel of the list, as `Path` takes it. A constant
// table: its addresses are filled by the dynamic linker's relocations, and
// only the tests and the benchmarks read it; the resolver never does.
template <class Path, class... Kernels>
const KernelSplit *kernel_splits_of(KernelList<Kernels...> /*list*/) {
  static constexpr KernelSplit kSplits[] = {
      // NOLINT(modernize-avoid-c-arrays)
      {&SplitOwner<Path, Kernels>::type::template split_by<Kernels>,
       &SplitOwner<Path, Kernels>::type::template split_views_by<Kernels>}...};
  return kSplits;
}

// The definitions of the entry points that TESSERA_SPLIT_PATH declares.
// Each kernel's split is a function of its own, with everything it calls
// inlined but the flush of a batch: inlined together into the entry point,
// the scans outgrew the compiler's limits on the growth of one function and
// the kernels' classification of 64 bytes became calls. The entry point
// then only picks the kernel, with no frame that a short call would pay for.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TESSERA_DEFINE_SPLIT_PATH(path, attributes)                            \
  template <class Kernel>                                                      \
  attributes __attribute__((noinline, flatten)) void path::split_by(           \
      const std::string &src, const DelimiterSet &set, bool trim,              \
      const std::string &null_subst, std::vector<std::string> *out) {          \
    split_with<path::kMoves32>(Kernel(set), src, trim, null_subst, out);       \
  }                                                                            \
  attributes void path::split(const std::string &src, const DelimiterSet &set, \
                              bool trim, const std::string &null_subst,        \
                              std::vector<std::string> *out) {                 \
    split_first_fit<path>(path::Kernels(), src, set, trim, null_subst, out);   \
  }                                                                            \
  template <class Kernel>                                                      \
  attributes __attribute__((noinline, flatten)) void path::split_views_by(     \
      std::string_view text, const DelimiterSet &set, bool trim,               \
      std::string_view null_subst, std::vector<std::string_view> *fields) {    \
    split_views_with(Kernel(set), text, trim, null_subst, fields);             \
  }                                                                            \
  attributes void path::split_views(                                           \
      std::string_view text, const DelimiterSet &set, bool trim,               \
      std::string_view null_subst, std::vector<std::string_view> *fields) {    \
    split_views_first_fit<path>(path::Kernels(), text, set, trim, null_subst,  \
                                fields);                                       \
  }                                                                            \
  const KernelSplit *path::kernel_splits() {                                   \
    return kernel_splits_of<path>(path::Kernels());                            \
  }
// NOLINTEND(bugprone-macro-parentheses)

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_SPLIT_PATH_H_
