// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// What each of the tokenizer's x86-64 kernels earns: on the benchmark sets
// it takes, the split with its path's list as it is against the split with
// that kernel left out of the list, so that the set goes to the kernel that
// would take it without it. For the AVX2 nibble tables, which take any set
// and so cannot be left out, the AVX2 list against the same list ending in
// the SSSE3 nibble tables instead.
//
// Both splits are compiled here from the tokenizer's own list
// (src/tokenize/kernels.h) and timed in turns, one call each, within one
// case, so that the drift of this shared machine's speed meets both alike.
// The texts are the shape matrix's generated ones and the real texts of the
// real-text cases (tokenize_texts.h), each whole, at the sets the kernel
// takes among those of the two.
//
// Names read tokenize_kernel/<path>/<kernel>/<text>/<set>; counters: with_ns
// and without_ns per call, and without_over_with, the time without the kernel
// over the time with it (above 1, the kernel pays). The label is the kernel
// that takes the set without it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "tokenize/kernels.h"
#include "tokenize_texts.h"

#if defined(__x86_64__)

namespace {

// `List` without `Left`, and with `Last` in place of its last kernel.
template <class Left, class... Kernels>
using Without =
    decltype((KernelList<>() + ... +
              std::conditional_t<std::is_same_v<Kernels, Left>, KernelList<>,
                                 KernelList<Kernels>>()));

// Each x86-64 path compiled again with a kernel list of its own.
template <class List>
struct Sse2Variant {
  static constexpr bool kMoves32 = Sse2Path::kMoves32;
  static constexpr bool kLean = SplitsLean<Sse2Path>::value;
  using Kernels = List;
  TESSERA_SPLIT_PATH(Sse2Variant, )
};
template <class List>
struct Ssse3Variant {
  static constexpr bool kMoves32 = Ssse3Path::kMoves32;
  static constexpr bool kLean = SplitsLean<Ssse3Path>::value;
  using Kernels = List;
  TESSERA_SPLIT_PATH(Ssse3Variant, TESSERA_SSSE3)
};
template <class List>
struct Avx2Variant {
  static constexpr bool kMoves32 = Avx2Path::kMoves32;
  using Kernels = List;
  TESSERA_SPLIT_PATH(Avx2Variant, TESSERA_AVX2)
};
template <class List>
struct Avx512Variant {
  static constexpr bool kMoves32 = Avx512Path::kMoves32;
  using Kernels = List;
  TESSERA_SPLIT_PATH(Avx512Variant, TESSERA_AVX512)
};
template <class Path, class List>
struct VariantOf;
template <class List>
struct VariantOf<Sse2Path, List> {
  using type = Sse2Variant<List>;
};
template <class List>
struct VariantOf<Ssse3Path, List> {
  using type = Ssse3Variant<List>;
};
template <class List>
struct VariantOf<Avx2Path, List> {
  using type = Avx2Variant<List>;
};

template <class List>
struct VariantOf<Avx512Path, List> {
  using type = Avx512Variant<List>;
};

// `Path` without the kernel `Left`.
template <class Path, class Left, class... Kernels>
typename VariantOf<Path, Without<Left, Kernels...>>::type lacking(
    KernelList<Kernels...> /*list*/);
template <class Path, class Left>
using Lacking = decltype(lacking<Path, Left>(typename Path::Kernels()));

// The AVX2 path with the SSSE3 nibble tables for its last kernel.
template <class... Kernels>
Avx2Variant<decltype(Without<Avx2Nibble, Kernels...>() +
                     KernelList<Ssse3Nibble>())>
    ssse3_last(KernelList<Kernels...> /*list*/);
using Avx2WithSsse3Nibble = decltype(ssse3_last(Avx2Path::Kernels()));

using Split = void (*)(const std::string &, const DelimiterSet &, bool,
                       const std::string &, std::vector<std::string> *);

double call_ns(Split split, const std::string &src, const DelimiterSet &set) {
  std::vector<std::string> out;
  const auto start = std::chrono::steady_clock::now();
  split(src, set, false, "", &out);
  const auto stop = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(out);
  return std::chrono::duration<double, std::nano>(stop - start).count();
}

// The sets of the generated and the real cases, and which kernel takes each,
// from the list itself.
struct Text {
  const char *name;
  std::string (*make)(const char *);  // the text, from `name`, when it runs
  std::string set_name;
  std::string tok;
};

// A generated text is made when its case runs, at the shape named `name`
// and the set named by `set`.
std::string shape_text(const char *name, const std::string &set) {
  for (const tessera_bench::Shape &shape : tessera_bench::kShapes) {
    if (std::string(shape.name) == name) {
      return tessera_bench::make_shape_text(shape, set);
    }
  }
  return {};
}

void bench_kernel(benchmark::State &state, const Text &t, Split with,
                  Split without,
                  const char *(*without_name)(const DelimiterSet &)) {
  const std::string src =
      t.make != nullptr ? t.make(t.name) : shape_text(t.name, t.tok);
  const DelimiterSet set(t.tok);
  std::vector<std::string> a;
  std::vector<std::string> b;
  with(src, set, false, "", &a);
  without(src, set, false, "", &b);
  if (!tessera_bench::agree(state, a == b, "with and without the kernel")) {
    return;
  }
  double with_ns = 0;
  double without_ns = 0;
  // Each goes first every other turn, so that neither always finds the
  // other's freed memory or its last reads.
  bool with_first = true;
  for (auto _ : state) {
    double w = 0;
    if (with_first) {
      w = call_ns(with, src, set);
      without_ns += call_ns(without, src, set);
    } else {
      without_ns += call_ns(without, src, set);
      w = call_ns(with, src, set);
    }
    with_first = !with_first;
    with_ns += w;
    state.SetIterationTime(w * 1e-9);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["with_ns"] = with_ns / n;
  state.counters["without_ns"] = without_ns / n;
  state.counters["without_over_with"] = without_ns / with_ns;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(src.size()));
  state.SetLabel(without_name(set));
}

std::vector<Text> texts() {
  std::vector<Text> out;
  for (const tessera_bench::Shape &shape : tessera_bench::kShapes) {
    if (shape.longest < 0) continue;  // the changing text repeats the others
    for (const char *set_name : tessera_bench::kSetNames) {
      const std::string tok = tessera_bench::delimiter_set(set_name);
      out.push_back({shape.name, nullptr, std::string("set") + set_name, tok});
    }
  }
  struct Real {
    const char *text;
    const char *set_name;
    const char *tok;
  };
  for (const Real &r :
       {Real{"words", "nl", "\n"}, Real{"prose", "prose12", " \n.,;:!?()\"'"},
        Real{"pci_ids", "tab_nl", "\t\n"}, Real{"dpkg_status", "nl", "\n"},
        Real{"dpkg_log", "space_nl", " \n"},
        Real{"prose", "white3", " \t\n"}}) {
    const std::string &src = tessera_bench::text(r.text);
    if (src.empty()) {
      std::fprintf(stderr, "tokenize_kernel: no %s text, its case is skipped\n",
                   r.text);
      continue;
    }
    out.push_back({r.text,
                   [](const char *name) { return tessera_bench::text(name); },
                   r.set_name, r.tok});
  }
  return out;
}

// The name of the last kernel of a list.
template <class... Kernels>
const char *last_name(KernelList<Kernels...> /*list*/) {
  const char *names[] = {
      Kernels::kName...};  // NOLINT(modernize-avoid-c-arrays)
  return names[sizeof...(Kernels) - 1];
}

// The cases of the kernel `Left` of `Path`: the texts at the sets it takes,
// split with the path as it is and without it.
template <class Path, class Left>
void register_left_out(const std::vector<Text> &all) {
  using Less = Lacking<Path, Left>;
  for (const Text &t : all) {
    if (std::string(first_fit_name(typename Path::Kernels(),
                                   DelimiterSet(t.tok))) != Left::kName) {
      continue;
    }
    const std::string name = std::string("tokenize_kernel/") + Path::kName +
                             "/" + Left::kName + "/" + t.name + "/" +
                             t.set_name;
    benchmark::RegisterBenchmark(
        name.c_str(), bench_kernel, t, &Path::split, &Less::split,
        [](const DelimiterSet &set) {
          return first_fit_name(typename Less::Kernels(), set);
        })
        ->UseManualTime();
  }
}

// Every kernel of the path but the last, which takes any set.
template <class Path, class... Kernels>
void register_path(KernelList<Kernels...> /*list*/,
                   const std::vector<Text> &all) {
  std::size_t left = sizeof...(Kernels);
  ((--left != 0 ? register_left_out<Path, Kernels>(all) : void()), ...);
}

// The cases of the last kernel of `Path`, which takes any set: the texts at
// the sets it takes, split with the path and with `Other`, whose kernel for
// each set `other_name` gives.
template <class Path, class Other>
void register_last(const std::vector<Text> &all,
                   const char *(*other_name)(const DelimiterSet &)) {
  for (const Text &t : all) {
    const char *kernel =
        first_fit_name(typename Path::Kernels(), DelimiterSet(t.tok));
    if (std::string(kernel) != last_name(typename Path::Kernels())) continue;
    const std::string name = std::string("tokenize_kernel/") + Path::kName +
                             "/" + kernel + "/" + t.name + "/" + t.set_name;
    benchmark::RegisterBenchmark(name.c_str(), bench_kernel, t, &Path::split,
                                 &Other::split, other_name)
        ->UseManualTime();
  }
}

const bool registered = [] {
  const CpuFeatures cpu = cpu_features();
  const std::vector<Text> all = texts();
  register_path<Sse2Path>(Sse2Path::Kernels(), all);
  if (Ssse3Path::runs(cpu)) register_path<Ssse3Path>(Ssse3Path::Kernels(), all);
  if (!Avx2Path::runs(cpu)) return true;
  register_path<Avx2Path>(Avx2Path::Kernels(), all);
  register_last<Avx2Path, Avx2WithSsse3Nibble>(
      all, [](const DelimiterSet &) { return "ssse3"; });
  if (!Avx512Path::runs(cpu)) return true;
  register_path<Avx512Path>(Avx512Path::Kernels(), all);
  register_last<Avx512Path, Avx2Path>(all, [](const DelimiterSet &set) {
    return first_fit_name(Avx2Path::Kernels(), set);
  });
  return true;
}();

// What each path earns over the portable one: every text of the kernels'
// cases and the text whose density changes, kept and trimmed, split by the
// path with the kernel its list picks and by the portable path, in turns
// within one case. The paths that serve only processors without AVX2 give
// up the scans specialised for dense and long fields to save code, so this
// is where they show that they still keep at least twice the portable
// speed.
//
// Names read tokenize_path/<path>/<text>/<set>/<keep|trim>; counters:
// path_ns and portable_ns per call, and over_portable, the portable time
// over the path's. The label is the kernel the path takes.
double split_ns(SplitFunction split, const std::string &src,
                const DelimiterSet &set, bool trim) {
  std::vector<std::string> out;
  const auto start = std::chrono::steady_clock::now();
  split(src, set, trim, "", &out);
  const auto stop = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(out);
  return std::chrono::duration<double, std::nano>(stop - start).count();
}

void bench_path(benchmark::State &state, const Text &t, const SplitPath &path,
                const SplitPath &portable, bool trim) {
  const std::string src =
      t.make != nullptr ? t.make(t.name) : shape_text(t.name, t.tok);
  const DelimiterSet set(t.tok);
  std::vector<std::string> a;
  std::vector<std::string> b;
  path.split(src, set, trim, "", &a);
  portable.split(src, set, trim, "", &b);
  if (!tessera_bench::agree(state, a == b, "the path and the portable one")) {
    return;
  }
  double path_ns = 0;
  double portable_ns = 0;
  bool path_first = true;
  for (auto _ : state) {
    double p = 0;
    if (path_first) {
      p = split_ns(path.split, src, set, trim);
      portable_ns += split_ns(portable.split, src, set, trim);
    } else {
      portable_ns += split_ns(portable.split, src, set, trim);
      p = split_ns(path.split, src, set, trim);
    }
    path_first = !path_first;
    path_ns += p;
    state.SetIterationTime(p * 1e-9);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["path_ns"] = path_ns / n;
  state.counters["portable_ns"] = portable_ns / n;
  state.counters["over_portable"] = portable_ns / path_ns;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(src.size()));
  state.SetLabel(path.kernel(set));
}

const bool registered_paths = [] {
  std::vector<Text> all = texts();
  for (const char *set_name : tessera_bench::kSetNames) {
    all.push_back({"changing", nullptr, std::string("set") + set_name,
                   tessera_bench::delimiter_set(set_name)});
  }
  const std::vector<SplitPath> paths = split_paths();
  const SplitPath &portable = paths.back();
  for (const SplitPath &path : paths) {
    if (!path.runnable || &path == &portable) continue;
    for (const Text &t : all) {
      for (const bool trim : {false, true}) {
        const std::string name = std::string("tokenize_path/") + path.name +
                                 "/" + t.name + "/" + t.set_name +
                                 (trim ? "/trim" : "/keep");
        benchmark::RegisterBenchmark(name.c_str(), bench_path, t, path,
                                     portable, trim)
            ->UseManualTime();
      }
    }
  }
  return true;
}();

}  // namespace

#endif  // defined(__x86_64__)
