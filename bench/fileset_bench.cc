// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// ReadFileSet::read_dir next to std::filesystem::directory_iterator with a
// prefix filter and a bare opendir/readdir/strncmp loop, each collecting the
// matching names into a vector of strings. The directory is created in a
// fresh temporary directory on first use and removed at exit: 100,000 empty
// files (TESSERA_BENCH_FILESET_ENTRIES sets another count), a tenth of them
// named with the prefix "log", the rest "dat". Cases: the prefix "log" and
// the empty prefix (every entry). Before timing, each peer must find the same
// names as tessera (compared as sorted lists).

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <tessera/fileset.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "support/file_sets.h"

namespace {

// The scanned directory, made on first use and removed at exit; empty when
// it could not be made.
const std::string &directory() {
  static const std::unique_ptr<tessera_test::ScratchDirectory> dir = [] {
    const char *env = std::getenv("TESSERA_BENCH_FILESET_ENTRIES");
    const long entries = env ? std::strtol(env, nullptr, 10) : 100'000;
    try {
      auto made = std::make_unique<tessera_test::ScratchDirectory>();
      for (long k = 0; k < entries; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%07ld", k % 10 == 0 ? "log" : "dat",
                      k);
        made->make_file(name);
      }
      return made;
    } catch (const std::exception &e) {
      std::fprintf(stderr, "tessera_bench: %s\n", e.what());
      return std::unique_ptr<tessera_test::ScratchDirectory>();
    }
  }();
  static const std::string none;
  return dir ? dir->path() : none;
}

std::vector<std::string> tessera_scan(const std::string &dir,
                                      const std::string &prefix) {
  ReadFileSet set(dir, prefix);
  if (set.read_dir() < 0) return {};  // the directory cannot be opened
  return tessera_test::names_of(set);
}

std::vector<std::string> filesystem_scan(const std::string &dir,
                                         const std::string &prefix) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

std::vector<std::string> readdir_scan(const std::string &dir,
                                      const std::string &prefix) {
  std::vector<std::string> names;
  DIR *stream = opendir(dir.c_str());
  if (stream == nullptr) return names;
  while (const dirent *entry = readdir(stream)) {
    const char *name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) == 0) {
      names.emplace_back(name);
    }
  }
  closedir(stream);
  return names;
}

enum class Scanner { kTessera, kFilesystem, kReaddir };

std::vector<std::string> scan(Scanner who, const std::string &dir,
                              const std::string &prefix) {
  switch (who) {
    case Scanner::kTessera:
      return tessera_scan(dir, prefix);
    case Scanner::kFilesystem:
      return filesystem_scan(dir, prefix);
    case Scanner::kReaddir:
      return readdir_scan(dir, prefix);
  }
  return {};
}

void bench_scan(benchmark::State &state, Scanner who, std::string prefix) {
  const std::string &dir = directory();
  if (dir.empty()) {
    state.SkipWithError("no scratch directory");
    return;
  }
  std::vector<std::string> mine = scan(Scanner::kTessera, dir, prefix);
  std::vector<std::string> theirs = scan(who, dir, prefix);
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  if (!tessera_bench::agree(state, !mine.empty() && mine == theirs,
                            "different names")) {
    return;
  }
  std::size_t found = 0;
  for (auto _ : state) {
    // tessera's timed work is the user's: construct a set and read it. Its
    // names stay in the object; the peers return theirs.
    if (who == Scanner::kTessera) {
      ReadFileSet set(dir.c_str(), prefix.c_str());
      found = static_cast<std::size_t>(set.read_dir());
      benchmark::DoNotOptimize(set);
    } else {
      auto names = scan(who, dir, prefix);
      found = names.size();
      benchmark::DoNotOptimize(names);
    }
  }
  state.counters["names"] = static_cast<double>(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Names read fileset/<case>/<implementation>.
const bool registered = [] {
  struct Case {
    const char *name;
    const char *prefix;
  };
  for (const Case &c :
       {Case{"prefix_10pct", "log"}, Case{"empty_prefix", ""}}) {
    for (auto [who, label] : {std::pair{Scanner::kTessera, "tessera"},
                              std::pair{Scanner::kFilesystem, "std_filesystem"},
                              std::pair{Scanner::kReaddir, "readdir_loop"}}) {
      benchmark::RegisterBenchmark(
          (std::string("fileset/") + c.name + "/" + label).c_str(), bench_scan,
          who, std::string(c.prefix))
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
