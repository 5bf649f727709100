// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// What each of the tokenizer's x86-64 kernels earns: on the benchmark sets
// it takes, the split with its path's list as it is against the split with
// that kernel left out of the list, so that the set goes to the kernel that
// would take it without it. For the AVX2 nibble tables, which take any set
// and so cannot be left out, the AVX2 list against the same list ending in
// the SSSE3 path's nibble tables instead; for the AVX-512 bitmap, the AVX-512
// list against the AVX2 path's.
//
// Both splits are the library's own, as the paths' source files compiled
// them with its flags (the objects of tessera_tokenize_paths), reached
// kernel by kernel through the tokenizer's one list (src/tokenize/kernels.h)
// and timed in turns, one call each, within one case, so that the drift of
// this shared machine's speed meets both alike.
// The texts are the shape matrix's generated ones and the real texts of the
// real-text cases (tokenize_texts.h), each whole, at the sets the kernel
// takes among those of the two.
//
// Names read tokenize_kernel/<path>/<kernel>/<text>/<set>; counters: with_ns
// and without_ns per call, and without_over_with, the time without the kernel
// over the time with it (above 1, the kernel pays). The label is the kernel
// that takes the set without it.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "tokenize/kernels.h"
#include "tokenize_texts.h"
#include "turns.h"

// The tokenizer's internals, which these cases call directly.
using namespace tessera::tokenize_internal;

#if defined(__x86_64__)

namespace {

using Split = void (*)(const std::string &, const DelimiterSet &, bool,
                       const std::string &, std::vector<std::string> *);

// A path's list as it is, or with one kernel left out of it, or with another
// path's kernel tried after it: the sets that kernel would take go to the
// one that takes them without it. Each kernel's split is the one the
// library compiled (the path's table), so that both sides run the shipped
// code; only the choice among them is made here, once a call.
struct Variant {
  KernelTable kernels;
  const KernelEntry *left_out;  // or none
  KernelTable then;             // tried after the list, or empty

  [[nodiscard]] const KernelEntry &pick(const DelimiterSet &set) const {
    for (const KernelEntry &kernel : kernels) {
      if (&kernel != left_out && kernel.fits(set)) return kernel;
    }
    for (const KernelEntry &kernel : then) {
      if (kernel.fits(set)) return kernel;
    }
    return *(kernels.end() - 1);  // not reached: a last kernel takes any set
  }
};

// Splits `src` by splits[0] and splits[1] in turns within one case (turns.h),
// once the two agree, each call into a fresh vector that is freed untimed
// before the other's call, so that each finds the memory the other freed, as
// a program's next call would.
// Counters: <names[0]>_ns and <names[1]>_ns per call, and
// <names[1]>_over_<names[0]>, the second's time over the first's.
void split_in_turns(benchmark::State &state, const std::string &src,
                    const DelimiterSet &set, bool trim,
                    const std::array<Split, 2> &splits,
                    const std::vector<std::string> &names) {
  std::array<std::vector<std::string>, 2> checked;
  for (std::size_t j = 0; j < 2; ++j) {
    splits[j](src, set, trim, "", &checked[j]);
  }
  if (!tessera_bench::agree(state, checked[0] == checked[1],
                            names[0] + " and " + names[1])) {
    return;
  }
  std::array<std::vector<std::string>, 2> out;
  tessera_bench::time_in_turns(
      state, names, [] { return std::size_t{1}; },
      [&](std::size_t j) {
        splits[j](src, set, trim, "", &out[j]);
        benchmark::DoNotOptimize(out[j]);
      },
      [&out](std::size_t j) { out[j] = {}; });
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

void bench_kernel(benchmark::State &state, const Text &t, Variant with,
                  Variant without) {
  const std::string src =
      t.make != nullptr ? t.make(t.name) : shape_text(t.name, t.tok);
  const DelimiterSet set(t.tok);
  split_in_turns(state, src, set, false,
                 {with.pick(set).split, without.pick(set).split},
                 {"with", "without"});
  state.SetLabel(without.pick(set).name);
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

// The cases of each kernel of `path` but the last: the texts at the sets it
// takes, split with the path's list as it is and without the kernel.
void register_left_out(const SplitPath &path, const std::vector<Text> &all) {
  for (const KernelEntry &left : path.kernels) {
    if (&left == path.kernels.end() - 1) break;
    for (const Text &t : all) {
      if (std::string(path.kernel(DelimiterSet(t.tok))) != left.name) continue;
      const std::string name = std::string("tokenize_kernel/") + path.name +
                               "/" + left.name + "/" + t.name + "/" +
                               t.set_name;
      benchmark::RegisterBenchmark(name.c_str(), bench_kernel, t,
                                   Variant{path.kernels, nullptr, {}},
                                   Variant{path.kernels, &left, {}})
          ->UseManualTime();
    }
  }
}

// The cases of the last kernel of `path`, which takes any set and so cannot
// be left out: the texts at the sets it takes, split with the path and with
// its list ending in `instead`, another path's kernels.
void register_last(const SplitPath &path, KernelTable instead,
                   const std::vector<Text> &all) {
  const KernelEntry &last = *(path.kernels.end() - 1);
  for (const Text &t : all) {
    if (std::string(path.kernel(DelimiterSet(t.tok))) != last.name) continue;
    const std::string name = std::string("tokenize_kernel/") + path.name + "/" +
                             last.name + "/" + t.name + "/" + t.set_name;
    benchmark::RegisterBenchmark(name.c_str(), bench_kernel, t,
                                 Variant{path.kernels, nullptr, {}},
                                 Variant{path.kernels, &last, instead})
        ->UseManualTime();
  }
}

// The paths of the list this processor runs, by name.
const SplitPath *runnable_path(const std::vector<SplitPath> &paths,
                               const std::string &name) {
  for (const SplitPath &path : paths) {
    if (path.runnable && name == path.name) return &path;
  }
  return nullptr;
}

// Every x86-64 path of the list that this processor runs. The AVX2 nibble
// tables are timed against the SSSE3 path's, the AVX-512 bitmap against
// the AVX2 path's kernels: what each would fall back to.
const bool registered = [] {
  static const std::vector<SplitPath> paths = split_paths();
  const std::vector<Text> all = texts();
  for (const SplitPath &path : paths) {
    if (!path.runnable || std::string(path.name) == "portable") continue;
    register_left_out(path, all);
  }
  const SplitPath *ssse3 = runnable_path(paths, "ssse3");
  const SplitPath *avx2 = runnable_path(paths, "avx2");
  const SplitPath *avx512 = runnable_path(paths, "avx512");
  if (avx2 != nullptr && ssse3 != nullptr) {
    register_last(*avx2, {ssse3->kernels.end() - 1, 1}, all);
  }
  if (avx512 != nullptr && avx2 != nullptr) {
    register_last(*avx512, avx2->kernels, all);
  }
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
// path_ns and portable_ns per call, and portable_over_path, the portable
// time over the path's. The label is the kernel the path takes.
void bench_path(benchmark::State &state, const Text &t, const SplitPath &path,
                const SplitPath &portable, bool trim) {
  const std::string src =
      t.make != nullptr ? t.make(t.name) : shape_text(t.name, t.tok);
  const DelimiterSet set(t.tok);
  split_in_turns(state, src, set, trim, {path.split, portable.split},
                 {"path", "portable"});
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
