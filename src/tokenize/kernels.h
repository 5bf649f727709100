// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The tokenizer's one list: its instruction-set paths, the kernels each
// takes for a set, and the entry points each path's source file compiles
// (src/tokenize/<path>.cc, with split_path.h). string_utils.cc binds
// `tokenize` to one of them, on x86-64 through an indirect function; the
// tests and the fuzzer call every entry point and every kernel the processor
// can execute, so a fault in a path this machine would not pick is still
// caught. Including this header compiles no kernel's split: the paths'
// sources are the only units that do, once per build.
//
// Contract: an entry point splits a non-empty text at a non-empty set into
// an empty vector exactly as the byte table would, and runs nothing of an
// instruction set beyond the baseline that its resolver or a test has not
// checked the processor for.

#ifndef TESSERA_SRC_TOKENIZE_KERNELS_H_
#define TESSERA_SRC_TOKENIZE_KERNELS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/cpu.h"
#include "tokenize/avx2.h"
#include "tokenize/avx512.h"
#include "tokenize/bits.h"
#include "tokenize/delimiter_set.h"
#include "tokenize/neon.h"
#include "tokenize/portable.h"
#include "tokenize/scan.h"
#include "tokenize/short_text.h"
#include "tokenize/sse.h"

namespace tessera::tokenize_internal {

// The entry points, by instruction set. Each splits a non-empty `src` at a
// non-empty `set` into the empty `out`.
using SplitFunction = void (*)(const std::string &src, const DelimiterSet &set,
                               bool trim, const std::string &null_subst,
                               std::vector<std::string> *out);
// The same for views: each splits a non-empty `text` at a non-empty `set`
// into the empty `fields`.
using SplitViewsFunction = void (*)(std::string_view text,
                                    const DelimiterSet &set, bool trim,
                                    std::string_view null_subst,
                                    std::vector<std::string_view> *fields);

// Kernels in the order they are tried: the first whose `fits` accepts the set
// takes it, and the last one takes any set.
template <class... Kernels>
struct KernelList {};

// The kernels of `a`, then those of `b`.
template <class... A, class... B>
KernelList<A..., B...> operator+(KernelList<A...> /*a*/,
                                 KernelList<B...> /*b*/) {
  return {};
}

// Whether `Kernel` is one of the kernels of `list`.
template <class Kernel, class... Kernels>
constexpr bool in_list(KernelList<Kernels...> /*list*/) {
  return (std::is_same_v<Kernel, Kernels> || ...);
}

// The path whose split by `Kernel` the path `Path` takes: its own, or, for
// a kernel of the `Borrowed` list that a path may have, the split of its
// `Lender` path, so that a kernel two paths share is compiled once.
template <class Path, class Kernel, class = void>
struct SplitOwner {
  using type = Path;
};
template <class Path, class Kernel>
struct SplitOwner<
    Path, Kernel,
    std::enable_if_t<in_list<Kernel>(typename Path::Borrowed())>> {
  using type = typename Path::Lender;
};

// A path's split by one of its kernels, into strings and into views, as the
// path's file (or its lender's) compiled it.
struct KernelSplit {
  SplitFunction split;
  SplitViewsFunction split_views;
};

// One kernel of a path: its name, the sets it takes, and the path's split by
// it alone. The tests and the kernel benchmark reach each kernel's compiled
// split through these, so that they call the code the library ships and
// compile none of it again.
struct KernelEntry {
  const char *name;
  bool (*fits)(const DelimiterSet &set);
  SplitFunction split;
  SplitViewsFunction split_views;
};

// A path's kernels, in the order they are tried.
struct KernelTable {
  const KernelEntry *entries;
  std::size_t size;
  [[nodiscard]] const KernelEntry *begin() const { return entries; }
  [[nodiscard]] const KernelEntry *end() const { return entries + size; }
};

// The name of the kernel the list picks for `set`: only the kernels' `fits`,
// nothing of their instruction sets.
template <class Kernel, class... Others>
const char *first_fit_name(KernelList<Kernel, Others...> /*list*/,
                           const DelimiterSet &set) {
  if constexpr (sizeof...(Others) != 0) {
    if (!Kernel::fits(set)) return first_fit_name(KernelList<Others...>(), set);
  }
  return Kernel::kName;
}

template <class Path>
const char *kernel_name_of(const DelimiterSet &set) {
  return first_fit_name(typename Path::Kernels(), set);
}

// The kernels of `Path`, with the splits its file compiled: the names and
// the sets are taken here, where the tests and the benchmarks ask for them,
// so that the library carries of this table only the splits' addresses.
template <class Path, class... Kernels>
KernelTable kernel_table_of(KernelList<Kernels...> /*list*/) {
  static const std::vector<KernelEntry> entries = [] {
    const KernelSplit *splits = Path::kernel_splits();
    std::vector<KernelEntry> out;
    std::size_t i = 0;
    ((out.push_back({Kernels::kName, &Kernels::fits, splits[i].split,
                     splits[i].split_views}),
      ++i),
     ...);
    return out;
  }();
  return {entries.data(), entries.size()};
}

// The entry points of a path, declared here and defined in the path's own
// source file (src/tokenize/<path>.cc, by TESSERA_DEFINE_SPLIT_PATH in
// split_path.h), the one unit that compiles its kernels: `split`, and the
// split by each of its kernels, `split_by`, compiled with the path's target
// `attributes` (a list, which parentheses would break) and scanning with
// the path's kMoves32; `split_views` and `split_views_by`, the same for
// views, on the same kernels and the same list; and `kernel_splits`, the
// split by each kernel in the order of the list, whose addresses make the
// path's file keep every one of them for the paths that borrow them and for
// the tests' and benchmarks' tables (kernel_table_of). The declarations carry
// the definitions' target attributes, so that no compiler takes the two for
// versions of one function. NOLINTBEGIN(bugprone-macro-parentheses)
#define TESSERA_SPLIT_PATH(path, attributes)                               \
  template <class Kernel>                                                  \
  attributes static void split_by(                                         \
      const std::string &src, const DelimiterSet &set, bool trim,          \
      const std::string &null_subst, std::vector<std::string> *out);       \
  attributes static void split(                                            \
      const std::string &src, const DelimiterSet &set, bool trim,          \
      const std::string &null_subst, std::vector<std::string> *out);       \
  template <class Kernel>                                                  \
  attributes static void split_views_by(                                   \
      std::string_view text, const DelimiterSet &set, bool trim,           \
      std::string_view null_subst, std::vector<std::string_view> *fields); \
  attributes static void split_views(                                      \
      std::string_view text, const DelimiterSet &set, bool trim,           \
      std::string_view null_subst, std::vector<std::string_view> *fields); \
  static const KernelSplit *kernel_splits();
// NOLINTEND(bugprone-macro-parentheses)

// The one list of the tokenizer's kernels: for each instruction set, what
// it needs of the processor (`runs`) and its kernels in the order they are
// tried, and whether it moves 32 bytes at once (`kMoves32`): counted fields
// of 32-128 bytes are then copied in fewer moves (in_place.h), where
// without 32-byte registers such a move goes through the stack. The
// resolver binds `tokenize` to the first instruction set of `Paths` that
// the processor runs; the entry point of each picks its kernel from its
// list; the tests and the fuzzer run every path and every kernel, and the
// benchmarks report the kernel each set takes, all from this list.
//
// Every processor: the byte table.
struct PortablePath {
  static constexpr const char *kName = "portable";
  static constexpr bool kMoves32 = false;
  using Kernels = KernelList<TableKernel>;
  TESSERA_SPLIT_PATH(PortablePath, )
};

#if defined(__x86_64__)

// Every x86-64 processor: 16-byte compares for up to four delimiters, the
// byte table beyond.
struct Sse2Path {
  static constexpr const char *kName = "sse2";
  static constexpr bool kMoves32 = false;
  static constexpr bool kLean = true;
  TESSERA_RESOLVER static bool runs(const CpuFeatures & /*cpu*/) {
    return true;
  }
  using Kernels = KernelList<Sse2Compare<1>, Sse2Compare<2>, Sse2Compare<3>,
                             Sse2Compare<4>, TableKernel>;
  TESSERA_SPLIT_PATH(Sse2Path, )
};

// SSSE3: compares of one, two and four bytes, the nibble tables for the
// rest. Three bytes go to the nibble tables too: the one benchmark set that
// the compare of three takes (whitespace, " \t\n", on prose) split no faster
// by it.
struct Ssse3Path {
  static constexpr const char *kName = "ssse3";
  static constexpr bool kMoves32 = false;
  static constexpr bool kLean = true;
  TESSERA_RESOLVER static bool runs(const CpuFeatures &cpu) {
    return cpu.ssse3;
  }
  using Kernels =
      KernelList<Sse2Compare<1>, Sse2Compare<2>, Sse2Compare<4>, Ssse3Nibble>;
  // The compares' splits are the SSE2 path's own: compiled for SSSE3 they
  // differ only in how the set's bytes are broadcast, once a call.
  using Borrowed = KernelList<Sse2Compare<1>, Sse2Compare<2>, Sse2Compare<4>>;
  using Lender = Sse2Path;
  TESSERA_SPLIT_PATH(Ssse3Path, TESSERA_SSSE3)
};

// AVX2 (with BMI1 and POPCNT, which every AVX2 processor has), in order of the
// operations each kernel takes per 32 bytes: one compare (1); a range test
// for a run of consecutive values (2), cheaper than two compares (3); then,
// on AVX2 alone, a run and a lone byte, or the candidates of the low
// nibbles and one more byte (4). Each stays for the benchmark sets it takes,
// by what it saves there against the kernel that would take them without
// it (bench/results.md).
using Avx2CompareAndRun =
    KernelList<Avx2Compare<1>, Avx2Run<0>, Avx2Compare<2>>;

// AVX2: the shaped kernels, then the nibble tables (8), which take any set.
struct Avx2Path {
  static constexpr const char *kName = "avx2";
  static constexpr bool kMoves32 = true;
  TESSERA_RESOLVER static bool runs(const CpuFeatures &cpu) {
    return cpu.avx2 && cpu.bmi1 && cpu.popcnt;
  }
  using Kernels =
      decltype(Avx2CompareAndRun() +
               KernelList<Avx2Run<1>, Avx2CandidatesAndOne, Avx2Nibble>());
  TESSERA_SPLIT_PATH(Avx2Path, TESSERA_AVX2)
};

// AVX-512 with the byte permutes (and AVX2, BMI1 and POPCNT, which every
// such processor has): the AVX2 compares and run for the sets they fit,
// then the bitmap, four operations per 64 bytes, for any other. The AVX2
// run and lone byte and the candidates and one split no faster than the
// bitmap here, and long lines 15% slower; 64-byte compares took
// one-field-per-line texts 5-10% longer than the AVX2 ones, their masks
// coming through a mask register, a slower way to a general one on the path
// of each field's branches.
struct Avx512Path {
  static constexpr const char *kName = "avx512";
  static constexpr bool kMoves32 = true;
  TESSERA_RESOLVER static bool runs(const CpuFeatures &cpu) {
    return cpu.avx512_vbmi && cpu.avx2 && cpu.bmi1 && cpu.popcnt;
  }
  using Kernels = decltype(Avx2CompareAndRun() + KernelList<Avx512Bitmap>());
  // The compares' and the run's splits are the AVX2 path's own: compiled
  // again for AVX-512 they ran no faster, and each is some 40 KB of code.
  using Borrowed = Avx2CompareAndRun;
  using Lender = Avx2Path;
  TESSERA_SPLIT_PATH(Avx512Path, TESSERA_AVX512)
};

#elif defined(__aarch64__)

// Every aarch64 processor: compares for up to four delimiters, the byte
// table beyond. A NEON kernel of nibble tables classified any set as well,
// but timed under qemu-aarch64 its whole split was slower than the byte
// table's; with no Arm hardware to time it on, it is not kept.
struct NeonPath {
  static constexpr const char *kName = "neon";
  static constexpr bool kMoves32 = false;
  using Kernels = KernelList<NeonCompare<1>, NeonCompare<2>, NeonCompare<3>,
                             NeonCompare<4>, TableKernel>;
  TESSERA_SPLIT_PATH(NeonPath, )
};

#endif

// The one list of paths, widest first: the resolver binds `tokenize` to the
// first that the processor runs. A path without `runs` runs on every
// processor of its architecture. The tests, the fuzzer and the benchmarks
// walk these and the portable path after them (AllPaths), which the library
// takes only where it has no other.
template <class... Paths>
struct PathList {};
#if defined(__x86_64__)
using Paths = PathList<Avx512Path, Avx2Path, Ssse3Path, Sse2Path>;
using AllPaths =
    PathList<Avx512Path, Avx2Path, Ssse3Path, Sse2Path, PortablePath>;
#elif defined(__aarch64__)
using Paths = PathList<NeonPath>;
using AllPaths = PathList<NeonPath, PortablePath>;
#else
using Paths = PathList<PortablePath>;
using AllPaths = Paths;
#endif

template <class Path, class = void>
struct HasRuns : std::false_type {};
template <class Path>
struct HasRuns<Path, std::void_t<decltype(&Path::runs)>> : std::true_type {};

// Whether `cpu` runs `Path`.
template <class Path>
TESSERA_RESOLVER TESSERA_ALWAYS_INLINE bool path_runs(const CpuFeatures &cpu) {
  if constexpr (HasRuns<Path>::value) {
    return Path::runs(cpu);
  } else {
    static_cast<void>(cpu);
    return true;
  }
}

// The entry point of the first path of the list that `cpu` runs. The
// addresses are taken in code, relative to it: the resolver reads no table
// that a relocation would have to fill first.
template <class Path, class... Others>
TESSERA_RESOLVER TESSERA_ALWAYS_INLINE SplitFunction
first_runnable(PathList<Path, Others...> /*list*/, const CpuFeatures &cpu) {
  if constexpr (sizeof...(Others) != 0) {
    if (!path_runs<Path>(cpu)) {
      return first_runnable(PathList<Others...>(), cpu);
    }
  }
  return Path::split;
}

// As first_runnable, the views entry point.
template <class Path, class... Others>
TESSERA_RESOLVER TESSERA_ALWAYS_INLINE SplitViewsFunction first_runnable_views(
    PathList<Path, Others...> /*list*/, const CpuFeatures &cpu) {
  if constexpr (sizeof...(Others) != 0) {
    if (!path_runs<Path>(cpu)) {
      return first_runnable_views(PathList<Others...>(), cpu);
    }
  }
  return Path::split_views;
}

// Calls `visit(Path())` for each path of the list, in order: what the tests
// walk where they need a path's kernels as types.
template <class... Each, class Visit>
void for_each_path(PathList<Each...> /*list*/, Visit visit) {
  (visit(Each()), ...);
}

// Every entry point, whether this processor can execute it, the kernel it
// picks for a set and its kernels one by one: the tests, the fuzzer and the
// benchmarks walk these.
struct SplitPath {
  const char *name;
  SplitFunction split;
  SplitViewsFunction split_views;
  bool runnable;
  const char *(*kernel)(const DelimiterSet &set);
  KernelTable kernels;
};

template <class Path>
SplitPath split_path(bool runnable) {
  return {
      Path::kName,          Path::split,
      Path::split_views,    runnable,
      kernel_name_of<Path>, kernel_table_of<Path>(typename Path::Kernels())};
}

template <class... Each>
std::vector<SplitPath> split_paths(PathList<Each...> /*list*/) {
  const CpuFeatures cpu = cpu_features();
  return {split_path<Each>(path_runs<Each>(cpu))...};
}

// Widest first, the portable path last.
inline std::vector<SplitPath> split_paths() { return split_paths(AllPaths()); }

// The path `tokenize` takes on this processor: the first of split_paths()
// that it runs.
inline SplitPath chosen_split_path() {
  for (const SplitPath &path : split_paths()) {
    if (path.runnable) return path;
  }
  return split_path<PortablePath>(true);
}

// The kernel `tokenize` takes on this processor for a text of `length` bytes
// at the set `tok`, for the benchmarks' report: on x86-64 a short text at a
// small set takes the short-text path before any kernel. The path is asked
// for once: each question of the processor is a cpuid, which a virtual
// machine may take microseconds to answer.
inline const char *tokenize_kernel_name(const std::string &tok,
                                        std::size_t length) {
#if defined(__x86_64__)
  if (takes_short_text(length, tok.size())) return "short_text";
#else
  static_cast<void>(length);
#endif
  static const auto name = chosen_split_path().kernel;
  return name(DelimiterSet(tok));
}

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_KERNELS_H_
