// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The definitions of a path's entry points (kernels.h), for the one source
// file of each path: TESSERA_DEFINE_SPLIT_PATH(path, attributes) there
// compiles the entry points that pick among the path's kernels, and, in
// the build's copy of the file for each slot of the list, the path's split
// by the kernel of that slot. No other unit includes this header, so every
// kernel's split is compiled once per build, in a unit of its own.
//
// Contract: the attributes given are those of the path's declaration in
// kernels.h; a path that borrows kernels (`Borrowed`, `Lender`) calls the
// lender's split by each of them, which the lender's own file compiles.

#ifndef TESSERA_SRC_TOKENIZE_SPLIT_PATH_H_
#define TESSERA_SRC_TOKENIZE_SPLIT_PATH_H_

#include <array>
#include <cstddef>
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

template <class... Kernels>
constexpr std::size_t kernel_count(KernelList<Kernels...> /*list*/) {
  return sizeof...(Kernels);
}

// The split by each kernel of the list, as `Path` takes it. A constant
// table: its addresses are filled by the dynamic linker's relocations, and
// only the tests and the benchmarks read it; the resolver never does.
template <class Path, class... Kernels>
const KernelSplit *kernel_splits_of(KernelList<Kernels...> /*list*/) {
  static constexpr std::array<KernelSplit, sizeof...(Kernels)> kSplits = {
      {{&SplitOwner<Path, Kernels>::type::template split_by<Kernels>,
        &SplitOwner<Path,
                    Kernels>::type::template split_views_by<Kernels>}...}};
  return kSplits.data();
}

// A slot of a path's list that holds none of the path's own kernels: past
// the end of the list, or a kernel the path borrows. Its explicit
// instantiations below are empty functions, a few bytes each.
template <std::size_t kSlot>
struct NoKernel {};

// The kernel at `kSlot` of a list, or NoKernel.
template <std::size_t kSlot, class List>
struct KernelAt {
  using type = NoKernel<kSlot>;
};
template <class Kernel, class... Others>
struct KernelAt<0, KernelList<Kernel, Others...>> {
  using type = Kernel;
};
template <std::size_t kSlot, class Kernel, class... Others>
struct KernelAt<kSlot, KernelList<Kernel, Others...>> {
  using type = typename KernelAt<kSlot - 1, KernelList<Others...>>::type;
};

// The kernel whose splits the file of slot `kSlot` of `Path` compiles.
template <class Path, std::size_t kSlot,
          class Kernel = typename KernelAt<kSlot, typename Path::Kernels>::type>
using SlotKernel = std::conditional_t<
    std::is_same_v<typename SplitOwner<Path, Kernel>::type, Path>, Kernel,
    NoKernel<kSlot>>;

// Whether `Path` splits strings by split_lean rather than split_with: a
// path that says so with `kLean`.
template <class Path, class = void>
struct SplitsLean : std::false_type {};
template <class Path>
struct SplitsLean<Path, std::void_t<decltype(Path::kLean)>>
    : std::bool_constant<Path::kLean> {};

template <class Kernel>
constexpr bool kIsKernel = true;
template <std::size_t kSlot>
constexpr bool kIsKernel<NoKernel<kSlot>> = false;

// The entry points that TESSERA_SPLIT_PATH declares, and the table of the
// splits, in the path's own file. Its splits by each kernel are compiled in
// files of their own, a slot of the list each (TESSERA_KERNEL_SLOT, set by
// the build for a copy of the path's file per slot), so that no unit
// compiles more than one kernel's two scans: the entry point calls them,
// and the table takes their addresses, as functions of other units.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TESSERA_DEFINE_PATH_ENTRIES(path, attributes)                          \
  static_assert(kernel_count(path::Kernels()) <= TESSERA_KERNEL_SLOTS,         \
                "more kernels than the build compiles slots for: raise "       \
                "TESSERA_TOKENIZE_KERNEL_SLOTS in CMakeLists.txt");            \
  attributes void path::split(const std::string &src, const DelimiterSet &set, \
                              bool trim, const std::string &null_subst,        \
                              std::vector<std::string> *out) {                 \
    split_first_fit<path>(path::Kernels(), src, set, trim, null_subst, out);   \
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

// The split by the kernel of one slot, in strings and in views. Each is a
// function of its own, with everything it calls inlined but the flush of a
// batch: inlined together into the entry point, the scans outgrew the
// compiler's limits on the growth of one function and the kernels'
// classification of 64 bytes became calls. The entry point then only picks
// the kernel, with no frame that a short call would pay for.
#define TESSERA_DEFINE_KERNEL_SPLIT(path, attributes, slot)                 \
  template <class Kernel>                                                   \
  attributes __attribute__((noinline, flatten)) void path::split_by(        \
      const std::string &src, const DelimiterSet &set, bool trim,           \
      const std::string &null_subst, std::vector<std::string> *out) {       \
    if constexpr (!kIsKernel<Kernel>) {                                     \
    } else if constexpr (SplitsLean<path>::value) {                         \
      split_lean(Kernel(set), src, trim, null_subst, out);                  \
    } else {                                                                \
      split_with<path::kMoves32>(Kernel(set), src, trim, null_subst, out);  \
    }                                                                       \
  }                                                                         \
  template <class Kernel>                                                   \
  attributes __attribute__((noinline, flatten)) void path::split_views_by(  \
      std::string_view text, const DelimiterSet &set, bool trim,            \
      std::string_view null_subst, std::vector<std::string_view> *fields) { \
    if constexpr (kIsKernel<Kernel>) {                                      \
      split_views_with<path::kMoves32>(Kernel(set), text, trim, null_subst, \
                                       fields);                             \
    }                                                                       \
  }                                                                         \
  template void path::split_by<SlotKernel<path, slot>>(                     \
      const std::string &, const DelimiterSet &, bool, const std::string &, \
      std::vector<std::string> *);                                          \
  template void path::split_views_by<SlotKernel<path, slot>>(               \
      std::string_view, const DelimiterSet &, bool, std::string_view,       \
      std::vector<std::string_view> *);

// What a path's file compiles: its entry points, or, in the copy of a slot,
// the splits of that slot's kernel.
#if defined(TESSERA_KERNEL_SLOT)
#define TESSERA_DEFINE_SPLIT_PATH(path, attributes) \
  TESSERA_DEFINE_KERNEL_SPLIT(path, attributes, TESSERA_KERNEL_SLOT)
#else
#define TESSERA_DEFINE_SPLIT_PATH(path, attributes) \
  TESSERA_DEFINE_PATH_ENTRIES(path, attributes)
#endif
// NOLINTEND(bugprone-macro-parentheses)

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_SPLIT_PATH_H_
