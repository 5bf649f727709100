// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// tokenize next to absl::StrSplit (absl::ByChar for one delimiter,
// absl::ByAnyChar for more, plus absl::SkipEmpty when empty fields are
// dropped) and boost::split with boost::is_any_of (followed by erasing the
// empty fields when they are dropped), all into a std::vector<std::string>.
// Before timing, each peer's fields must equal tokenize's.
//
// tokenize/<text>/...: the delimiter set ",;", empty fields kept as empty
// strings (tokenize's null_subst "") or dropped (trim), on a line of 20
// fields (about 150 bytes) and a text of 200,000 fields (about 2.4 MB).
//
// tokenize_shape/<shape>/set<N>/<implementation>, each implementation timed
// alone: the shapes of text a user splits, each about 1 MiB with empty fields
// kept: fields of 0-12 bytes, of about 64 bytes and lines of 2-4 KiB, at
// delimiter sets of 1, 2, 4, 6, 16 and 64 bytes, and a text whose density
// changes along the way. Beside the peers runs the floor: the same vector of
// strings built from field boundaries found beforehand, reserved exactly,
// each string made by emplace_back(pointer, length), which is the plain cost
// of the result. Counters: fields, and text_bytes.
//
// tokenize_shape_turns/<shape>/set<N>: the same texts with tessera, the floor
// and absl side by side in one case (turns.h), each iteration one call by
// each on the text, timed separately, in an order that rotates; this shared
// machine's speed drifts between the cases timed alone by more than the
// differences looked for. boost, whose calls slow those that follow them, is
// timed alone only (ShapeImpl::in_turns). Beside fields and text_bytes, the
// counters give each one's nanoseconds per call (tessera_ns, floor_ns,
// absl_ns) and its time over tessera's (floor_over_tessera,
// absl_over_tessera: above 1, tessera is faster); the case's own time is that
// of all of them together.
//
// tokenize_memory/<text>: texts whose fields are dense at the start and
// sparse after it, or the other way round; the counters give the bytes the
// result holds in its vector (capacity) against what its fields need (size).

#include <benchmark/benchmark.h>
#include <tessera/string_utils.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "support/tokenize_model.h"
#include "tokenize_texts.h"
#include "turns.h"

#ifdef TESSERA_BENCH_HAVE_ABSL
#include <absl/strings/str_split.h>
#endif
#ifdef TESSERA_BENCH_HAVE_BOOST
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#endif

namespace {

using tessera_bench::delimiter_set;
using tessera_bench::kSetNames;
using tessera_bench::kShapes;
using tessera_bench::make_shape_text;
using tessera_bench::Shape;

const std::string kDelimiters = ",;";

// `fields` fields of 0..`longest` letters and digits (empty about one time in
// longest + 1), each followed by ',' or ';' except the last.
std::string make_text(std::size_t fields, int longest) {
  auto rng = tessera_bench::seeded_rng(fields);
  static const char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._-";
  std::uniform_int_distribution<int> length(0, longest);
  std::uniform_int_distribution<int> letter(0, sizeof kAlphabet - 2);
  std::string text;
  for (std::size_t f = 0; f < fields; ++f) {
    if (f > 0) text += (rng() & 1) ? ',' : ';';
    for (int n = length(rng); n > 0; --n) text += kAlphabet[letter(rng)];
  }
  return text;
}

const std::string &line() {
  static const std::string text = make_text(20, 15);
  return text;
}
const std::string &long_text() {
  static const std::string text = make_text(200'000, 22);
  return text;
}

using Splitter = std::vector<std::string> (*)(const std::string &, bool);

std::vector<std::string> tessera_split(const std::string &src, bool trim) {
  return tokenize(src, kDelimiters, trim, "");
}

#ifdef TESSERA_BENCH_HAVE_ABSL
std::vector<std::string> absl_split(const std::string &src, bool trim) {
  if (trim) {
    return absl::StrSplit(src, absl::ByAnyChar(kDelimiters), absl::SkipEmpty());
  }
  return absl::StrSplit(src, absl::ByAnyChar(kDelimiters));
}
#endif

#ifdef TESSERA_BENCH_HAVE_BOOST
std::vector<std::string> boost_split(const std::string &src, bool trim) {
  std::vector<std::string> out;
  boost::split(out, src, boost::is_any_of(kDelimiters));
  if (trim) {
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const std::string &s) { return s.empty(); }),
              out.end());
  }
  return out;
}
#endif

void bench_split(benchmark::State &state, const std::string &(*text)(),
                 bool trim, Splitter split) {
  const std::string &src = text();
  if (!tessera_bench::agree(state, split(src, trim) == tessera_split(src, trim),
                            "different fields")) {
    return;
  }
  std::size_t fields = 0;
  for (auto _ : state) {
    auto out = split(src, trim);
    fields = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * src.size()));
  state.counters["fields"] = static_cast<double>(fields);
  state.counters["text_bytes"] = static_cast<double>(src.size());
}

// Names read tokenize/<text>/<keep|trim>/<implementation>.
const bool registered = [] {
  struct Text {
    const char *name;
    const std::string &(*get)();
  };
  struct Impl {
    const char *name;
    Splitter split;
  };
  const std::vector<Impl> impls = {
      {"tessera", tessera_split},
#ifdef TESSERA_BENCH_HAVE_ABSL
      {"absl", absl_split},
#endif
#ifdef TESSERA_BENCH_HAVE_BOOST
      {"boost", boost_split},
#endif
  };
  for (const Text &t :
       {Text{"line_20_fields", line}, Text{"text_200k_fields", long_text}}) {
    for (bool trim : {false, true}) {
      for (const Impl &impl : impls) {
        const std::string name = std::string("tokenize/") + t.name + "/" +
                                 (trim ? "trim" : "keep") + "/" + impl.name;
        benchmark::RegisterBenchmark(name.c_str(), bench_split, t.get, trim,
                                     impl.split);
      }
    }
  }
  return true;
}();

using SetSplitter = std::vector<std::string> (*)(const std::string &,
                                                 const std::string &);

std::vector<std::string> tessera_set_split(const std::string &src,
                                           const std::string &set) {
  return tokenize(src, set, false, "");
}

#ifdef TESSERA_BENCH_HAVE_ABSL
std::vector<std::string> absl_set_split(const std::string &src,
                                        const std::string &set) {
  if (set.size() == 1) return absl::StrSplit(src, absl::ByChar(set[0]));
  return absl::StrSplit(src, absl::ByAnyChar(set));
}
#endif

#ifdef TESSERA_BENCH_HAVE_BOOST
std::vector<std::string> boost_set_split(const std::string &src,
                                         const std::string &set) {
  std::vector<std::string> out;
  boost::split(out, src, boost::is_any_of(set));
  return out;
}
#endif

using tessera_test::tokenize_model::Cut;

// The field boundaries, found beforehand by the tests' model of the
// tokenizer: empty fields kept, as the shape cases keep them.
std::vector<Cut> boundaries(const std::string &src, const std::string &set) {
  return tessera_test::tokenize_model::cuts(src, set, false);
}

// The plain cost of the result: boundaries known, the vector reserved.
std::vector<std::string> build_floor(const std::string &src,
                                     const std::vector<Cut> &fields) {
  std::vector<std::string> out;
  out.reserve(fields.size());
  for (const Cut &f : fields) out.emplace_back(src.data() + f.begin, f.size);
  return out;
}

// The implementations of the shape cases, tessera's first.
struct ShapeImpl {
  const char *name;
  SetSplitter split;  // null for the floor
  // Whether the side-by-side cases time it too. boost::split takes 20 to 450
  // times tessera's time on these texts, milliseconds a call, and the calls
  // after one of its calls run slower by tens of microseconds, the next few
  // too, as after a spin of a millisecond; an untimed call of their own
  // before each timed one does not make up for it. With it in the turns,
  // lines of 2-4 KiB gave floor / tessera 0.57-0.71, where the turns without
  // it and the cases alone gave 0.76-0.85. Its ratio, far from any target,
  // is read from its cases alone.
  bool in_turns;
};
const std::vector<ShapeImpl> &shape_impls() {
  static const std::vector<ShapeImpl> impls = {
      {"tessera", tessera_set_split, true},
      {"floor", nullptr, true},
#ifdef TESSERA_BENCH_HAVE_ABSL
      {"absl", absl_set_split, true},
#endif
#ifdef TESSERA_BENCH_HAVE_BOOST
      {"boost", boost_set_split, false},
#endif
  };
  return impls;
}

void bench_shape(benchmark::State &state, const Shape &shape,
                 const char *set_name, SetSplitter split) {
  const std::string set = delimiter_set(set_name);
  const std::string src = make_shape_text(shape, set);
  const std::vector<Cut> fields = boundaries(src, set);
  const auto run = [&] {
    return split != nullptr ? split(src, set) : build_floor(src, fields);
  };
  if (!tessera_bench::agree(state, run() == tessera_set_split(src, set),
                            "different fields")) {
    return;
  }
  for (auto _ : state) {
    auto out = run();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * src.size()));
  state.counters["fields"] = static_cast<double>(fields.size());
  state.counters["text_bytes"] = static_cast<double>(src.size());
}

// The implementations side by side, one call each on the same text in turns
// (turns.h); the benchmark's own time is that of all of them together.
void bench_shape_turns(benchmark::State &state, const Shape &shape,
                       const char *set_name) {
  const std::string set = delimiter_set(set_name);
  const std::string src = make_shape_text(shape, set);
  const std::vector<Cut> fields = boundaries(src, set);
  const auto run = [&](SetSplitter split) {
    return split != nullptr ? split(src, set) : build_floor(src, fields);
  };
  const std::vector<std::string> expected = tessera_set_split(src, set);
  std::vector<SetSplitter> splits;
  std::vector<std::string> names;
  for (const ShapeImpl &impl : shape_impls()) {
    if (!impl.in_turns) continue;
    if (!tessera_bench::agree(state, run(impl.split) == expected,
                              "different fields")) {
      return;
    }
    splits.push_back(impl.split);
    names.emplace_back(impl.name);
  }
  tessera_bench::time_in_turns(
      state, names, [] { return std::size_t{1}; },
      [&](std::size_t j) {
        auto out = run(splits[j]);
        benchmark::DoNotOptimize(out);
      });
  state.counters["fields"] = static_cast<double>(fields.size());
  state.counters["text_bytes"] = static_cast<double>(src.size());
}

// Texts whose density changes, and the memory of their results.
constexpr std::size_t kSparseBytes = 16 << 20;

std::string repeat(const char *piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct MemoryText {
  const char *name;
  std::string (*make)();
  bool trim;
};
const MemoryText kMemoryTexts[] = {
    {"dense_head_long_field",
     [] { return repeat("a,", 300) + std::string(kSparseBytes, 'x'); }, false},
    {"dense_head_delimiter_run_trim",
     [] { return repeat("a,", 300) + std::string(kSparseBytes, ','); }, true},
    {"long_field_dense_tail",
     [] { return std::string(kSparseBytes, 'x') + repeat(",a", 300'000); },
     false},
};

void bench_memory(benchmark::State &state, const MemoryText &text) {
  const std::string src = text.make();
  std::size_t size = 0;
  std::size_t capacity = 0;
  for (auto _ : state) {
    auto out = tokenize(src, ",", text.trim, "");
    size = out.size();
    capacity = out.capacity();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * src.size()));
  state.counters["fields"] = static_cast<double>(size);
  state.counters["capacity"] = static_cast<double>(capacity);
  state.counters["vector_bytes"] =
      static_cast<double>(capacity * sizeof(std::string));
  state.counters["text_bytes"] = static_cast<double>(src.size());
}

// Names read tokenize_shape/<shape>/set<N>/<implementation>,
// tokenize_shape_turns/<shape>/set<N> and tokenize_memory/<text>.
const bool shapes_registered = [] {
  for (const Shape &shape : kShapes) {
    for (const char *set_name : kSetNames) {
      for (const ShapeImpl &impl : shape_impls()) {
        const std::string name = std::string("tokenize_shape/") + shape.name +
                                 "/set" + set_name + "/" + impl.name;
        benchmark::RegisterBenchmark(name.c_str(), bench_shape, shape, set_name,
                                     impl.split);
      }
    }
  }
  for (const Shape &shape : kShapes) {
    for (const char *set_name : kSetNames) {
      const std::string name =
          std::string("tokenize_shape_turns/") + shape.name + "/set" + set_name;
      benchmark::RegisterBenchmark(name.c_str(), bench_shape_turns, shape,
                                   set_name)
          ->UseManualTime();
    }
  }
  for (const MemoryText &text : kMemoryTexts) {
    benchmark::RegisterBenchmark(
        (std::string("tokenize_memory/") + text.name).c_str(), bench_memory,
        text);
  }
  return true;
}();

}  // namespace
