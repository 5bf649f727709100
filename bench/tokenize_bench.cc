// Copyright 2026 The tessera Authors.
//
// tokenize next to absl::StrSplit with absl::ByAnyChar (plus absl::SkipEmpty
// when empty fields are dropped) and boost::split with boost::is_any_of
// (followed by erasing the empty fields when they are dropped), all into a
// std::vector<std::string>. Delimiter set ",;", empty fields kept as empty
// strings (tokenize's null_subst "") or dropped (trim). Two texts: a line of
// 20 fields (about 150 bytes) and a text of 200,000 fields (about 2.4 MB),
// both with some empty fields. Before timing, each peer's fields must equal
// tokenize's.

#include <benchmark/benchmark.h>
#include <tessera/string_utils.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_util.h"

#ifdef TESSERA_BENCH_HAVE_ABSL
#include <absl/strings/str_split.h>
#endif
#ifdef TESSERA_BENCH_HAVE_BOOST
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#endif

namespace {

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

}  // namespace
