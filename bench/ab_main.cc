// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// tessera_ab: two builds of libtessera.so timed against each other in one
// process, to judge a change to the tokenizer to a percent or two. This
// machine's speed drifts by more than that from one run to the next, so two
// builds timed in separate runs, seconds apart, do not give the same ratio
// twice; timed in turns within one process, the drift meets both alike.
//
// Usage:
//   tessera_ab LIB_A LIB_B TEXT SET keep|trim [CALL [ROUNDS]]
//
//   LIB_A LIB_B  the two builds' library files; one file given twice is an
//                A/A run, which shows the spread to expect.
//   TEXT         a real text of the real-text cases (words, prose, pci_ids,
//                dpkg_status, dpkg_log) or a generated shape of the shape
//                matrix (short_0_12, fields_64, lines_2k_4k, changing), the
//                same bytes as theirs (tokenize_texts.h).
//   SET          a delimiter set by its name in either: nl, tab, space, colon,
//                tab_nl, space_nl, word6, prose12, or 1, 2, 4, 6, 16, 64,
//                64s. A shape is generated for the set's bytes.
//   keep|trim    empty fields kept (substituted by "") or dropped.
//   CALL         whole (the default): one call on the whole text; per_line,
//                per_word or per_word_1byte: one call per line or word, as
//                the real-text cases make them.
//   ROUNDS       how many rounds (default 400).
//
// To compare a branch with main, build the bench preset in a checkout of
// each; copying a library aside keeps it while its tree is built again:
//   cmake --workflow --preset bench          # in each checkout
//   mkdir -p /tmp/ab/main
//   cp -L <main checkout>/build/bench/libtessera.so /tmp/ab/main/
//   a=/tmp/ab/main/libtessera.so b=build/bench/libtessera.so
//   taskset -c <core> build/bench/bench/tessera_ab $a $b dpkg_log nl keep
//
// Each build is read once and loaded from copies of it made in memory
// (kCopies), each with RTLD_LOCAL and its own tokenize. Before timing, every
// pair of copies must give the same fields on every call. Each round then
// times A's calls and B's, on one copy of each, the one that goes first
// alternating from round to round, each as many passes over the calls as make
// about 2 MB of text (at least one). The program prints one line:
//   dpkg_log/per_line/space/keep  A 347.1 us  B 347.0 us  A/B 1.002
//   (quartiles 0.985-1.023)  400 rounds of 3 x 7605 calls
// each build's median time of a pass, the median of the rounds' ratios of
// A's time to B's (above 1, B is faster) with their quartiles, and the
// rounds made of passes of so many calls. The quartiles lie a few percent
// either side of the median even in an A/A run, whose median came within
// 0.6% of 1 here in 19 of 20 cases and 1% in the last: a difference of 1-2%
// wants some hundreds of rounds, and is to be believed when a second run
// repeats it.

#include <dlfcn.h>
#include <sys/mman.h>
#include <tessera/string_utils.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tokenize_texts.h"

namespace {

// The mangled name of tokenize, from the library's list of exported names
// (tests/abi/), passed in by the build.
constexpr const char kTokenizeSymbol[] = TESSERA_AB_TOKENIZE_SYMBOL;

// The type of tokenize, from its own declaration.
using Tokenize = decltype(&tokenize);

constexpr double kPassBytes = 2e6;
constexpr long kDefaultRounds = 400;

int usage() {
  std::fprintf(stderr,
               "usage: tessera_ab LIB_A LIB_B TEXT SET keep|trim "
               "[CALL [ROUNDS]]\n"
               "  TEXT: a real text or a generated shape:");
  for (const tessera_bench::TextSource &t : tessera_bench::kTexts)
    std::fprintf(stderr, " %s", t.name);
  for (const tessera_bench::Shape &s : tessera_bench::kShapes)
    std::fprintf(stderr, " %s", s.name);
  std::fprintf(stderr, "\n  SET:");
  for (const tessera_bench::NamedSet &s : tessera_bench::kSets)
    std::fprintf(stderr, " %s", s.name);
  for (const char *name : tessera_bench::kSetNames)
    std::fprintf(stderr, " %s", name);
  std::fprintf(stderr, "\n  CALL:");
  for (tessera_bench::Call c : tessera_bench::kCalls)
    std::fprintf(stderr, " %s", tessera_bench::call_name(c));
  std::fprintf(stderr, " (default whole)\n  ROUNDS: default %ld\n",
               kDefaultRounds);
  return 2;
}

// Each build is loaded from kCopies copies of its file, made in memory, and
// the rounds take the copies in turn. Two copies of one file on disk, the
// same byte for byte, differed in speed by 1.5% on calls per line, steadily
// from run to run: the pages a copy happens to be placed in. Over several
// copies, each placement counts for a share of the rounds; with 16, A/A runs
// of that case came within 0.6% of 1.
constexpr int kCopies = 16;

// The tokenize of a new copy of the library `bytes`, read from `path`; null,
// with a message, when the copy cannot be made or loaded or does not export
// tokenize.
Tokenize load_copy(const char *path, const std::string &bytes) {
  const int fd = memfd_create("libtessera", 0);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) !=
                    static_cast<ssize_t>(bytes.size())) {
    std::perror("tessera_ab: a copy in memory");
    return nullptr;
  }
  const std::string copy = "/proc/self/fd/" + std::to_string(fd);
  // The descriptor stays open: dlopen knows a library by its path, and a
  // later copy given the same number would be taken for this one.
  void *handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "tessera_ab: %s: %s\n", path, dlerror());
    return nullptr;
  }
  void *symbol = dlsym(handle, kTokenizeSymbol);
  if (symbol == nullptr) {
    std::fprintf(stderr, "tessera_ab: %s exports no %s\n", path,
                 kTokenizeSymbol);
  }
  return reinterpret_cast<Tokenize>(symbol);
}

// The set of a name of either table; empty for another name.
std::string set_named(const std::string &name) {
  std::string bytes = tessera_bench::set_bytes(name);
  if (!bytes.empty()) return bytes;
  for (const char *shape_set : tessera_bench::kSetNames) {
    if (name == shape_set) return tessera_bench::delimiter_set(name);
  }
  return {};
}

// The real text or the shape at `set`; empty, with a message, for an unknown
// name or a text that is not on this machine.
std::string text_named(const std::string &name, const std::string &set) {
  for (const tessera_bench::TextSource &t : tessera_bench::kTexts) {
    if (name != t.name) continue;
    const std::string &text = tessera_bench::text(name);
    if (text.empty()) {
      std::fprintf(stderr, "tessera_ab: %s is not on this machine (from %s)\n",
                   t.path != nullptr ? t.path : "the text", t.package);
    }
    return text;
  }
  for (const tessera_bench::Shape &s : tessera_bench::kShapes) {
    if (name == s.name) return tessera_bench::make_shape_text(s, set);
  }
  std::fprintf(stderr, "tessera_ab: no text %s\n", name.c_str());
  return {};
}

using Clock = std::chrono::steady_clock;

// Microseconds a pass over `texts` takes `fn`, over `passes` passes. Both
// builds are timed by this one loop, so that only their own code differs.
[[gnu::noinline]] double time_passes(Tokenize fn,
                                     const std::vector<std::string> &texts,
                                     long passes, const std::string &set,
                                     bool trim, const std::string &null_subst) {
  const Clock::time_point start = Clock::now();
  for (long p = 0; p < passes; ++p) {
    for (const std::string &t : texts) {
      auto out = fn(t, set, trim, null_subst);
      benchmark::DoNotOptimize(out);
    }
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start)
             .count() /
         static_cast<double>(passes);
}

// The value at fraction `f` of the way through the sorted `v`.
double quantile(std::vector<double> v, double f) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(f * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 6 || argc > 8) return usage();
  const std::string text_name = argv[3];
  const std::string set_name = argv[4];
  const std::string mode = argv[5];
  if (mode != "keep" && mode != "trim") return usage();
  const bool trim = mode == "trim";
  tessera_bench::Call call = tessera_bench::Call::kWhole;
  if (argc > 6) {
    bool known = false;
    for (tessera_bench::Call c : tessera_bench::kCalls) {
      if (argv[6] == std::string(tessera_bench::call_name(c))) {
        call = c;
        known = true;
      }
    }
    if (!known) return usage();
  }
  long rounds = kDefaultRounds;
  if (argc > 7) {
    char *end = nullptr;
    rounds = std::strtol(argv[7], &end, 10);
    if (*end != '\0' || rounds < 1) return usage();
  }
  const std::string set = set_named(set_name);
  if (set.empty()) return usage();

  std::string bytes_a;
  std::string bytes_b;
  for (int i : {1, 2}) {
    if (!tessera_bench::read_file(argv[i], i == 1 ? bytes_a : bytes_b)) {
      std::fprintf(stderr, "tessera_ab: cannot read %s\n", argv[i]);
      return 1;
    }
  }
  // The copies of the two builds are loaded in turn, each build first every
  // other time, so that neither is given the first places in memory.
  std::vector<Tokenize> a;
  std::vector<Tokenize> b;
  for (int k = 0; k < kCopies; ++k) {
    for (int i : {k % 2, 1 - k % 2}) {
      const Tokenize fn = load_copy(argv[1 + i], i == 0 ? bytes_a : bytes_b);
      if (fn == nullptr) return 1;
      (i == 0 ? a : b).push_back(fn);
    }
  }
  // Each copy is a library of its own, with its own tokenize.
  std::vector<Tokenize> all = a;
  all.insert(all.end(), b.begin(), b.end());
  std::sort(all.begin(), all.end());
  if (std::adjacent_find(all.begin(), all.end()) != all.end()) {
    std::fprintf(stderr, "tessera_ab: two copies share one tokenize\n");
    return 1;
  }

  const std::string text = text_named(text_name, set);
  if (text.empty()) return 1;
  const std::vector<std::string> texts = tessera_bench::call_texts(text, call);
  if (texts.empty()) {
    std::fprintf(stderr, "tessera_ab: %s has no %s calls\n", text_name.c_str(),
                 tessera_bench::call_name(call));
    return 1;
  }
  std::size_t bytes = 0;
  for (const std::string &t : texts) bytes += t.size();
  // Every copy of each build is checked, which also brings its pages in
  // before the timing.
  const std::string null_subst;
  for (int k = 0; k < kCopies; ++k) {
    for (const std::string &t : texts) {
      if (a[k](t, set, trim, null_subst) != b[k](t, set, trim, null_subst)) {
        std::fprintf(stderr, "tessera_ab: the two builds' fields differ\n");
        return 1;
      }
    }
  }

  const long passes =
      std::max(1L, static_cast<long>(kPassBytes / static_cast<double>(bytes)));
  std::vector<double> time_a;
  std::vector<double> time_b;
  std::vector<double> ratio;
  for (long r = 0; r < rounds; ++r) {
    // The rounds take the pairs of copies in blocks: a round on a pair just
    // taken runs its code out of cold caches, and kept to one round a block
    // these do not move the median.
    const auto k = static_cast<std::size_t>(r * kCopies / rounds);
    double ta;
    double tb;
    if (r % 2 == 0) {
      ta = time_passes(a[k], texts, passes, set, trim, null_subst);
      tb = time_passes(b[k], texts, passes, set, trim, null_subst);
    } else {
      tb = time_passes(b[k], texts, passes, set, trim, null_subst);
      ta = time_passes(a[k], texts, passes, set, trim, null_subst);
    }
    time_a.push_back(ta);
    time_b.push_back(tb);
    ratio.push_back(ta / tb);
  }
  std::printf(
      "%s/%s/%s/%s  A %.1f us  B %.1f us  A/B %.3f (quartiles %.3f-%.3f)  "
      "%ld rounds of %ld x %zu calls\n",
      text_name.c_str(), tessera_bench::call_name(call), set_name.c_str(),
      mode.c_str(), quantile(time_a, 0.5), quantile(time_b, 0.5),
      quantile(ratio, 0.5), quantile(ratio, 0.25), quantile(ratio, 0.75),
      rounds, passes, texts.size());
  return 0;
}
