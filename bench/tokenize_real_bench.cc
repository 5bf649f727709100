// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// tokenize on real texts, called as programs call it, next to absl::StrSplit
// and the floor.
//
// The texts come from Debian packages and the system's own files, none of
// them written for this benchmark:
//   words        /usr/share/dict/american-english (wamerican), one word a line
//   prose        the licences of /usr/share/common-licenses (base-files), in
//                the order of kLicences, the lot repeated to 1 MB or more
//   pci_ids      /usr/share/misc/pci.ids (pci.ids), an ID database indented
//                by tabs
//   dpkg_status  /var/lib/dpkg/status, the package manager's status file
//   dpkg_log     /var/log/dpkg.log, its log (about 70 bytes and 6 fields a
//                line)
// A text that is missing is skipped with a message on stderr; the status file
// and the log change as packages are installed, so their size and field
// count are reported with every case.
//
// Each case is one of three kinds of call:
//   whole     one call on the whole text;
//   per_line  one call per non-empty line, as a program reading the file
//             line by line makes;
//   per_word  one call per word, a text of one field: the word list's lines,
//             or the one-byte words of the prose.
// Calls take `tok` and `null_subst` as a caller holding them in strings
// passes them, copied on every call; each result is destroyed before the
// next call, as the caller's would be.
//
// Beside tessera run absl::StrSplit (absl::ByChar for one delimiter,
// absl::ByAnyChar for more, absl::SkipEmpty when empty fields are dropped)
// and the floor: for every call, a vector reserved exactly and its strings
// built by emplace_back(pointer, length) from the cuts found beforehand,
// which is the plain cost of the result. Before timing, each peer's fields
// must equal tokenize's on every call.
//
// Names read tokenize_real/<text>/<call>/<set>/<keep|trim>/<implementation>,
// each implementation timed alone, and tokenize_real_turns/<text>/<call>/
// <set>/<keep|trim>, the three timed side by side in turns of 256 calls
// (turns.h; this shared machine's speed drifts by more than the differences
// looked for), the case's own time that of the three together. Counters:
// calls per iteration, fields per call and text bytes per call (items per
// second are calls per second); in the side-by-side runs, each
// implementation's nanoseconds per call (<implementation>_ns) and its time
// over tessera's (floor_over_tessera, absl_over_tessera).
//
// tokenize_views_turns/<text>/<call>/<set>/<keep|trim> times, in the same
// turns, tessera::split_views into a vector every call reuses (views), then
// tokenize, a views floor (the same reused vector filled from the cuts
// found beforehand) and absl::StrSplit converted into a new
// std::vector<absl::string_view> (absl_views); the ratios are over views.

#include <benchmark/benchmark.h>
#include <tessera/string_utils.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "support/tokenize_model.h"
#include "tokenize/kernels.h"
#include "tokenize_texts.h"
#include "turns.h"

// The tokenizer's internals, which these cases call directly.
using namespace tessera::tokenize_internal;

#ifdef TESSERA_BENCH_HAVE_ABSL
#include <absl/strings/str_split.h>
#endif

namespace {

using tessera_bench::Call;
using tessera_bench::call_name;
using tessera_bench::call_texts;
using tessera_bench::kTexts;
using tessera_bench::set_bytes;
using tessera_bench::text;
using tessera_bench::TextSource;

struct Cut {
  std::uint32_t start;
  std::uint32_t size;
};

// Every call's text with the cuts of its fields, found beforehand: `first[i]`
// to `first[i + 1]` index the cuts of call i, the empty fields left out when
// they are dropped.
struct Calls {
  std::vector<std::string> texts;
  std::vector<std::size_t> first;
  std::vector<Cut> cuts;
  std::size_t bytes = 0;
};

// The cuts come from the tests' model of the tokenizer, untimed, and are
// kept in 32 bits: the floors read them in their timed loops.
Calls make_calls(const std::string &src, Call call, const std::string &set,
                 bool trim) {
  Calls out;
  out.texts = call_texts(src, call);
  for (const std::string &t : out.texts) {
    out.first.push_back(out.cuts.size());
    out.bytes += t.size();
    for (const tessera_test::tokenize_model::Cut &cut :
         tessera_test::tokenize_model::cuts(t, set, trim)) {
      out.cuts.push_back({static_cast<std::uint32_t>(cut.begin),
                          static_cast<std::uint32_t>(cut.size)});
    }
  }
  out.first.push_back(out.cuts.size());
  return out;
}

enum class Impl { kTessera, kFloor, kAbsl, kViews, kViewsFloor, kAbslViews };

const char *impl_name(Impl impl) {
  switch (impl) {
    case Impl::kTessera:
      return "tessera";
    case Impl::kFloor:
      return "floor";
    case Impl::kAbsl:
      return "absl";
    case Impl::kViews:
      return "views";
    case Impl::kViewsFloor:
      return "views_floor";
    case Impl::kAbslViews:
      return "absl_views";
  }
  return "?";
}

// The result of call i by each implementation. The benchmark loops below
// spell the same calls out, so that nothing but the call sits in the loop.
std::vector<std::string> floor_call(const Calls &calls, std::size_t i) {
  const std::string &t = calls.texts[i];
  std::vector<std::string> out;
  out.reserve(calls.first[i + 1] - calls.first[i]);
  for (std::size_t k = calls.first[i]; k < calls.first[i + 1]; ++k)
    out.emplace_back(t.data() + calls.cuts[k].start, calls.cuts[k].size);
  return out;
}

// The views of call i: split_views into a vector that every call reuses, as
// a caller reading line after line keeps one; the floor, the same vector
// filled from the cuts.
std::vector<std::string_view> &reused_views() {
  static std::vector<std::string_view> views;
  return views;
}
std::vector<std::string> as_strings(const std::vector<std::string_view> &v) {
  return {v.begin(), v.end()};
}
std::vector<std::string> views_call(const Calls &calls, std::size_t i,
                                    const std::string &set, bool trim) {
  std::vector<std::string_view> &views = reused_views();
  tessera::split_views(calls.texts[i], set, trim, "", views);
  return as_strings(views);
}
std::vector<std::string> views_floor_call(const Calls &calls, std::size_t i) {
  const std::string &t = calls.texts[i];
  std::vector<std::string_view> views;
  for (std::size_t k = calls.first[i]; k < calls.first[i + 1]; ++k)
    views.emplace_back(t.data() + calls.cuts[k].start, calls.cuts[k].size);
  return as_strings(views);
}

#ifdef TESSERA_BENCH_HAVE_ABSL
// absl's views: StrSplit converted straight into a vector of views, its own
// fastest way to one.
std::vector<absl::string_view> absl_views_call(const std::string &src,
                                               const std::string &set,
                                               bool trim) {
  if (set.size() == 1) {
    if (trim)
      return absl::StrSplit(src, absl::ByChar(set[0]), absl::SkipEmpty());
    return absl::StrSplit(src, absl::ByChar(set[0]));
  }
  if (trim) return absl::StrSplit(src, absl::ByAnyChar(set), absl::SkipEmpty());
  return absl::StrSplit(src, absl::ByAnyChar(set));
}

std::vector<std::string> absl_call(const std::string &src,
                                   const std::string &set, bool trim) {
  if (set.size() == 1) {
    if (trim)
      return absl::StrSplit(src, absl::ByChar(set[0]), absl::SkipEmpty());
    return absl::StrSplit(src, absl::ByChar(set[0]));
  }
  if (trim) return absl::StrSplit(src, absl::ByAnyChar(set), absl::SkipEmpty());
  return absl::StrSplit(src, absl::ByAnyChar(set));
}
#endif

// The kernel tokenize picks for a set and a text of `length` bytes, for the
// report: the tessera cases carry it as their label and report.py adds a
// column for it. Asked of the library's one list of kernels, compiled here
// from the same header, for this processor.
std::string chosen_kernel(const std::string &set, std::size_t length) {
  return tokenize_kernel_name(set, length);
}

// The kernels the calls of a case take, the most used first, with their share
// of the calls: "Name" or "Name 90%, Other 10%".
std::string kernel_label(const Calls &calls, const std::string &set) {
  std::map<std::string, std::size_t> uses;
  for (const std::string &t : calls.texts) {
    std::string name = chosen_kernel(set, t.size());
    if (name.empty()) return {};
    ++uses[name];
  }
  std::vector<std::pair<std::size_t, std::string>> by_use;
  for (const auto &u : uses) by_use.emplace_back(u.second, u.first);
  std::sort(by_use.rbegin(), by_use.rend());
  std::string label;
  for (const auto &u : by_use) {
    if (!label.empty()) label += ", ";
    label += u.second;
    if (by_use.size() > 1) {
      label += " " + std::to_string(100 * u.first / calls.texts.size()) + "%";
    }
  }
  return label;
}

struct Case {
  const char *text;
  Call call;
  const char *set;
};
const Case kCases[] = {
    {"words", Call::kWhole, "nl"},
    {"words", Call::kPerWord, "space"},
    {"words", Call::kPerWord, "word6"},
    {"prose", Call::kWhole, "prose12"},
    {"prose", Call::kPerLine, "prose12"},
    {"prose", Call::kPerOneByteWord, "space"},
    {"pci_ids", Call::kWhole, "tab_nl"},
    {"pci_ids", Call::kPerLine, "tab"},
    {"dpkg_status", Call::kWhole, "nl"},
    {"dpkg_status", Call::kPerLine, "colon"},
    {"dpkg_log", Call::kWhole, "nl"},
    {"dpkg_log", Call::kWhole, "space_nl"},
    {"dpkg_log", Call::kPerLine, "space"},
};

// The calls of a case, made once per case and mode.
const Calls &calls_of(const Case &c, bool trim) {
  static std::map<std::pair<const Case *, bool>, std::unique_ptr<Calls>> made;
  auto &slot = made[{&c, trim}];
  if (!slot) {
    slot = std::make_unique<Calls>(
        make_calls(text(c.text), c.call, set_bytes(c.set), trim));
  }
  return *slot;
}

// Whether `impl` gives tokenize's fields on every call of the case; checked
// once per benchmark, not on each of its runs.
bool agrees(const Case &c, bool trim, Impl impl, const Calls &calls,
            const std::string &set) {
  static std::map<std::tuple<const Case *, bool, Impl>, bool> checked;
  auto found = checked.find({&c, trim, impl});
  if (found != checked.end()) return found->second;
  bool same = true;
  for (std::size_t i = 0; same && i < calls.texts.size(); ++i) {
    const auto mine = tokenize(calls.texts[i], set, trim, "");
    switch (impl) {
      case Impl::kTessera:
        break;
      case Impl::kFloor:
        same = floor_call(calls, i) == mine;
        break;
      case Impl::kAbsl:
#ifdef TESSERA_BENCH_HAVE_ABSL
        same = absl_call(calls.texts[i], set, trim) == mine;
#endif
        break;
      case Impl::kViews:
        same = views_call(calls, i, set, trim) == mine;
        break;
      case Impl::kViewsFloor:
        same = views_floor_call(calls, i) == mine;
        break;
      case Impl::kAbslViews:
#ifdef TESSERA_BENCH_HAVE_ABSL
      {
        const auto views = absl_views_call(calls.texts[i], set, trim);
        same = std::vector<std::string>(views.begin(), views.end()) == mine;
      }
#endif
      break;
    }
  }
  checked[{&c, trim, impl}] = same;
  return same;
}

// Calls b..e-1 of a case by one implementation, each result destroyed before
// the next call. Kept out of line so that the timed loops of both benchmarks
// below run the same machine code; inside, nothing but the call and the
// result's release sits in the loop.
[[gnu::noinline]] void run_calls(Impl impl, const Calls &calls, std::size_t b,
                                 std::size_t e, const std::string &set,
                                 bool trim, const std::string &null_subst) {
  switch (impl) {
    case Impl::kTessera:
      for (std::size_t i = b; i < e; ++i) {
        auto out = tokenize(calls.texts[i], set, trim, null_subst);
        benchmark::DoNotOptimize(out);
      }
      break;
    case Impl::kFloor:
      for (std::size_t i = b; i < e; ++i) {
        const char *t = calls.texts[i].data();
        const std::size_t end = calls.first[i + 1];
        std::vector<std::string> out;
        out.reserve(end - calls.first[i]);
        for (std::size_t k = calls.first[i]; k < end; ++k)
          out.emplace_back(t + calls.cuts[k].start, calls.cuts[k].size);
        benchmark::DoNotOptimize(out);
      }
      break;
    case Impl::kAbsl:
#ifdef TESSERA_BENCH_HAVE_ABSL
      for (std::size_t i = b; i < e; ++i) {
        auto out = absl_call(calls.texts[i], set, trim);
        benchmark::DoNotOptimize(out);
      }
#endif
      break;
    case Impl::kViews: {
      std::vector<std::string_view> &views = reused_views();
      for (std::size_t i = b; i < e; ++i) {
        tessera::split_views(calls.texts[i], set, trim, null_subst, views);
        benchmark::DoNotOptimize(views.data());
        benchmark::ClobberMemory();
      }
      break;
    }
    case Impl::kViewsFloor: {
      std::vector<std::string_view> &views = reused_views();
      for (std::size_t i = b; i < e; ++i) {
        const char *t = calls.texts[i].data();
        const std::size_t end = calls.first[i + 1];
        views.clear();
        views.reserve(end - calls.first[i]);
        for (std::size_t k = calls.first[i]; k < end; ++k)
          views.emplace_back(t + calls.cuts[k].start, calls.cuts[k].size);
        benchmark::DoNotOptimize(views.data());
        benchmark::ClobberMemory();
      }
      break;
    }
    case Impl::kAbslViews:
#ifdef TESSERA_BENCH_HAVE_ABSL
      for (std::size_t i = b; i < e; ++i) {
        auto out = absl_views_call(calls.texts[i], set, trim);
        benchmark::DoNotOptimize(out);
      }
#endif
      break;
  }
}

// `made` calls were timed in all.
void set_counters(benchmark::State &state, const Calls &calls,
                  std::size_t made) {
  const std::size_t n = calls.texts.size();
  state.SetItemsProcessed(static_cast<std::int64_t>(made));
  state.SetBytesProcessed(static_cast<std::int64_t>(
      static_cast<double>(made) * static_cast<double>(calls.bytes) /
      static_cast<double>(n)));
  state.counters["calls"] = static_cast<double>(n);
  state.counters["fields_per_call"] =
      static_cast<double>(calls.cuts.size()) / static_cast<double>(n);
  state.counters["bytes_per_call"] =
      static_cast<double>(calls.bytes) / static_cast<double>(n);
}

// Calls are timed a window at a time: kWindowCalls calls in the order of the
// file, the windows taken in turn through all of them and round again. Before
// a window is timed its texts (and the floor's cuts) are read, untimed: a
// program calls tokenize on a line it has just read, not on one that has left
// the caches, and without this the word list's 104,000 calls would time the
// fetching of their 3 MB of string objects along with the calls. Some tens of
// microseconds of calls, long enough for the two clock readings not to count.
constexpr std::size_t kWindowCalls = 256;

struct Windows {
  const Calls &calls;
  std::size_t next = 0;

  // The next window's calls, [first, second).
  std::pair<std::size_t, std::size_t> take() {
    const std::size_t n = calls.texts.size();
    const std::size_t b = next;
    const std::size_t e = std::min(n, b + kWindowCalls);
    next = e == n ? 0 : e;
    if (n > 1) warm(b, e);
    return {b, e};
  }

  void warm(std::size_t b, std::size_t e) const {
    unsigned sum = 0;
    for (std::size_t i = b; i < e; ++i) {
      const std::string &t = calls.texts[i];
      for (std::size_t j = 0; j < t.size(); j += 64)
        sum += static_cast<unsigned char>(t[j]);
      sum += static_cast<unsigned char>(t.back());
    }
    for (std::size_t k = calls.first[b]; k < calls.first[e]; k += 8)
      sum += calls.cuts[k].size;
    benchmark::DoNotOptimize(sum);
  }
};

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// One implementation alone; the benchmark's time is the windows' time.
void bench_real(benchmark::State &state, const Case *c, bool trim, Impl impl) {
  const std::string set = set_bytes(c->set);
  const std::string null_subst;
  const Calls &calls = calls_of(*c, trim);
  if (!tessera_bench::agree(state, agrees(*c, trim, impl, calls, set),
                            "different fields")) {
    return;
  }
  Windows windows{calls};
  std::size_t made = 0;
  Clock::duration spent = Clock::duration::zero();
  for (auto _ : state) {
    const auto w = windows.take();
    const Clock::time_point start = Clock::now();
    run_calls(impl, calls, w.first, w.second, set, trim, null_subst);
    const Clock::duration took = Clock::now() - start;
    state.SetIterationTime(seconds(took));
    spent += took;
    made += w.second - w.first;
  }
  set_counters(state, calls, made);
  // A window's time depends on its calls, the last one's on fewer of them:
  // the figure to read is the time per call.
  state.counters["ns_per_call"] =
      seconds(spent) * 1e9 / static_cast<double>(made);
  if (impl == Impl::kTessera) state.SetLabel(kernel_label(calls, set));
}

// The implementations side by side, each window made by every one in turn
// (turns.h). Counters give each one's time per call and the ratios; the
// benchmark's own time is that of all of them together.
void bench_turns(benchmark::State &state, const Case *c, bool trim,
                 const std::vector<Impl> *impls) {
  const std::string set = set_bytes(c->set);
  const std::string null_subst;
  const Calls &calls = calls_of(*c, trim);
  std::vector<std::string> names;
  for (Impl impl : *impls) {
    if (!tessera_bench::agree(state, agrees(*c, trim, impl, calls, set),
                              "different fields")) {
      return;
    }
    names.emplace_back(impl_name(impl));
  }
  Windows windows{calls};
  std::pair<std::size_t, std::size_t> w;
  const std::size_t made = tessera_bench::time_in_turns(
      state, names,
      [&] {
        w = windows.take();
        return w.second - w.first;
      },
      [&](std::size_t j) {
        run_calls((*impls)[j], calls, w.first, w.second, set, trim, null_subst);
      });
  set_counters(state, calls, made);
  state.SetLabel(kernel_label(calls, set));
}

const bool registered = [] {
  static std::vector<Impl> impls = {Impl::kTessera, Impl::kFloor};
#ifdef TESSERA_BENCH_HAVE_ABSL
  impls.push_back(Impl::kAbsl);
#endif
  // split_views first, so that the ratios are over it.
  static std::vector<Impl> views_impls = {Impl::kViews, Impl::kTessera,
                                          Impl::kViewsFloor};
#ifdef TESSERA_BENCH_HAVE_ABSL
  views_impls.push_back(Impl::kAbslViews);
#endif
  for (const TextSource &t : kTexts) {
    if (text(t.name).empty()) {
      std::fprintf(stderr,
                   "tokenize_real/%s: %s is not on this machine (from %s); "
                   "its cases are skipped\n",
                   t.name, t.path != nullptr ? t.path : "the text", t.package);
    }
  }
  for (const Case &c : kCases) {
    if (text(c.text).empty()) continue;
    for (bool trim : {false, true}) {
      for (Impl impl : impls) {
        const std::string name = std::string("tokenize_real/") + c.text + "/" +
                                 call_name(c.call) + "/" + c.set + "/" +
                                 (trim ? "trim" : "keep") + "/" +
                                 impl_name(impl);
        benchmark::RegisterBenchmark(name.c_str(), bench_real, &c, trim, impl)
            ->UseManualTime();
      }
      const std::string name = std::string("tokenize_real_turns/") + c.text +
                               "/" + call_name(c.call) + "/" + c.set + "/" +
                               (trim ? "trim" : "keep");
      benchmark::RegisterBenchmark(name.c_str(), bench_turns, &c, trim, &impls)
          ->UseManualTime();
      const std::string views_name = std::string("tokenize_views_turns/") +
                                     c.text + "/" + call_name(c.call) + "/" +
                                     c.set + "/" + (trim ? "trim" : "keep");
      benchmark::RegisterBenchmark(views_name.c_str(), bench_turns, &c, trim,
                                   &views_impls)
          ->UseManualTime();
    }
  }
  return true;
}();

}  // namespace
