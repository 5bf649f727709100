// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The lookup3 functions over keys of 4 bytes to 1 MiB, each at the four
// address offsets 0..3 from a 64-byte boundary, with xxHash's XXH32 and
// XXH3_64bits at the same sizes as a reference point: they are other
// functions with other values, shown for scale, not as a peer to agree with.
//
// Before timing, every case checks what must agree: the value at offsets 1-3
// equals the value at offset 0 for the same bytes; hashlittle over 4n bytes
// equals hashword over the n little-endian words; hashlittle2 with a zero
// secondary seed gives hashlittle's value. hashword takes an array of words,
// which is aligned by its type, so it runs at offset 0 only and is never
// handed the other offsets, not even to compare values.
//
// Keys of every length from 1 to 16 bytes (hash_short/*) time the tail
// readers on their own, at offset 0, where a key ends inside its first block
// or just past it.
//
// Besides bytes per second, each case reports bytes_per_cycle: throughput
// divided by the core clock measured at start-up (see bench_main.cc).

#include <benchmark/benchmark.h>
#include <tessera/lookup3.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "lookup3/kernels.h"

#ifdef TESSERA_BENCH_HAVE_XXHASH
#include <xxhash.h>
#endif

namespace {

constexpr std::size_t kSizes[] = {4, 8, 16, 32, 64, 256, 4096, 1 << 20};
constexpr std::size_t kAlign = 64;
constexpr std::size_t kShortest = 1;
constexpr std::size_t kLongestShort = 16;

// The same random key bytes, copied to offsets 0..3 of four 64-byte-aligned
// blocks, so that every offset hashes identical bytes.
class Keys {
 public:
  explicit Keys(std::size_t size) : size_(size) {
    auto rng = tessera_bench::seeded_rng(size);
    std::vector<unsigned char> bytes(size);
    for (auto &b : bytes) b = static_cast<unsigned char>(rng());
    for (int off = 0; off < 4; ++off) {
      storage_[off].reset(
          new (std::align_val_t{kAlign}) unsigned char[size + kAlign]);
      std::memcpy(at(off), bytes.data(), size);
    }
  }
  unsigned char *at(int offset) const {
    return storage_[offset].get() + offset;
  }
  std::size_t size() const { return size_; }

 private:
  struct AlignedDelete {
    void operator()(unsigned char *p) const {
      ::operator delete[](p, std::align_val_t{kAlign});
    }
  };
  std::size_t size_;
  std::unique_ptr<unsigned char[], AlignedDelete> storage_[4];
};

const Keys &keys(std::size_t size) {
  static std::vector<std::unique_ptr<Keys>> all;
  for (const auto &k : all) {
    if (k->size() == size) return *k;
  }
  all.push_back(std::make_unique<Keys>(size));
  return *all.back();
}

constexpr std::uint32_t kSeed = 0x9747b28c;

std::uint32_t run_hashlittle(const void *p, std::size_t n) {
  return hashlittle(p, n, kSeed);
}
std::uint32_t run_hashlittle2(const void *p, std::size_t n) {
  std::uint32_t pc = kSeed, pb = 0;
  hashlittle2(p, n, &pc, &pb);
  return pc ^ pb;
}
std::uint32_t run_hashbig(const void *p, std::size_t n) {
  return hashbig(p, n, kSeed);
}
// Only ever given offset 0, which is 64-byte aligned.
std::uint32_t run_hashword(const void *p, std::size_t n) {
  return hashword(static_cast<const std::uint32_t *>(p), n / 4, kSeed);
}
#ifdef TESSERA_BENCH_HAVE_XXHASH
std::uint32_t run_xxh32(const void *p, std::size_t n) {
  return XXH32(p, n, kSeed);
}
std::uint32_t run_xxh3(const void *p, std::size_t n) {
  return static_cast<std::uint32_t>(XXH3_64bits(p, n));
}
#endif

using Hash = std::uint32_t (*)(const void *, std::size_t);

// The agreements listed in the file comment, for one size. `every_offset`
// is false for hashword, whose key must stay aligned.
bool consistent(Hash hash, bool every_offset, const Keys &k) {
  const std::uint32_t at0 = hash(k.at(0), k.size());
  for (int off = 1; every_offset && off < 4; ++off) {
    if (hash(k.at(off), k.size()) != at0) return false;
  }
  if (hash == run_hashlittle) {
    std::vector<std::uint32_t> words(k.size() / 4);
    std::memcpy(words.data(), k.at(0), words.size() * 4);  // little-endian host
    std::uint32_t pc = kSeed, pb = 0;
    hashlittle2(k.at(1), k.size(), &pc, &pb);
    // hashword's key is whole words, so only 4n-byte keys compare with it.
    const bool as_words =
        k.size() % 4 != 0 || hashword(words.data(), words.size(), kSeed) == at0;
    return as_words && pc == at0;
  }
  return true;
}

void bench_hash(benchmark::State &state, Hash hash, bool every_offset,
                std::size_t size, int offset) {
  const Keys &k = keys(size);
  if (!tessera_bench::agree(state, consistent(hash, every_offset, k),
                            "values differ across offsets or variants")) {
    return;
  }
  const unsigned char *key = k.at(offset);
  for (auto _ : state) {
    benchmark::DoNotOptimize(hash(key, size));
  }
  const double bytes = static_cast<double>(state.iterations()) * size;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["bytes_per_cycle"] = benchmark::Counter(
      bytes / tessera_bench::core_hz(), benchmark::Counter::kIsRate);
}

// The four offsets side by side. Each iteration hashes the same bytes at
// offsets 0, 1, 2 and 3 in turns of a few microseconds, timing each turn with
// the time-stamp counter, so all four see the same moments of the machine: a
// shared host that runs slow for a second slows every offset alike instead of
// whichever case happened to run then. Reports offset k's time over offset
// 0's as offset<k>.
void bench_offsets(benchmark::State &state, Hash hash, std::size_t size) {
  const Keys &k = keys(size);
  if (!tessera_bench::agree(state, consistent(hash, true, k),
                            "values differ across offsets or variants")) {
    return;
  }
  const std::size_t calls = std::max<std::size_t>(1, 16384 / size);
  std::uint64_t ticks[4] = {};
  for (auto _ : state) {
    for (int off = 0; off < 4; ++off) {
      const unsigned char *key = k.at(off);
      const std::uint64_t start = __rdtsc();
      for (std::size_t i = 0; i < calls; ++i) {
        benchmark::DoNotOptimize(hash(key, size));
      }
      ticks[off] += __rdtsc() - start;
    }
  }
  for (int off = 1; off < 4; ++off) {
    state.counters["offset" + std::to_string(off)] =
        static_cast<double>(ticks[off]) / static_cast<double>(ticks[0]);
  }
}

// ---- many keys per call ------------------------------------------------
//
// tessera_hashlittle_many over a set of keys in one call (many), and each
// kernel of the family's list called directly, timed in turns with one
// hashlittle call per key (one_call) over the same keys:
//
//   words      the lines of /usr/share/dict/words;
//   pci_ids    the lines of /usr/share/misc/pci.ids;
//   mix_0_16, mix_0_64, mix_0_4096  random bytes cut into keys of uniformly
//              random lengths in that range.
//
// The keys lie one after the other in one block, as a column of strings
// does. Counters: <name>_ratio is each one's time over many's (above 1:
// many is faster by that factor), keys the number of keys, mean_length
// their mean length.

struct KeySet {
  std::string bytes;
  std::vector<const void *> keys;
  std::vector<std::size_t> lengths;
};

KeySet lines_of(const char *path) {
  KeySet set;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::size_t> starts;
  std::string line;
  while (std::getline(in, line)) {
    starts.push_back(set.bytes.size());
    set.lengths.push_back(line.size());
    set.bytes += line;
  }
  for (std::size_t start : starts) set.keys.push_back(set.bytes.data() + start);
  return set;
}

KeySet random_keys(std::size_t longest, std::size_t total) {
  KeySet set;
  auto rng = tessera_bench::seeded_rng(longest);
  std::vector<std::size_t> starts;
  while (set.bytes.size() < total) {
    const std::size_t n = rng() % (longest + 1);
    starts.push_back(set.bytes.size());
    set.lengths.push_back(n);
    for (std::size_t k = 0; k < n; ++k) {
      set.bytes += static_cast<char>(rng());
    }
  }
  for (std::size_t start : starts) set.keys.push_back(set.bytes.data() + start);
  return set;
}

const KeySet &key_set(const std::string &name) {
  static const KeySet words = lines_of("/usr/share/dict/words");
  static const KeySet pci = lines_of("/usr/share/misc/pci.ids");
  static const KeySet mix16 = random_keys(16, 1 << 20);
  static const KeySet mix64 = random_keys(64, 1 << 21);
  static const KeySet mix4096 = random_keys(4096, 1 << 24);
  if (name == "words") return words;
  if (name == "pci_ids") return pci;
  if (name == "mix_0_16") return mix16;
  if (name == "mix_0_64") return mix64;
  return mix4096;
}

void bench_many(benchmark::State &state, const std::string &input) {
  const KeySet &set = key_set(input);
  if (set.keys.empty()) {
    state.SkipWithError(("no keys: " + input + " is not installed").c_str());
    return;
  }
  const std::size_t count = set.keys.size();
  std::vector<std::uint32_t> want(count);
  for (std::size_t k = 0; k < count; ++k) {
    want[k] = hashlittle(set.keys[k], set.lengths[k], kSeed);
  }
  using tessera::lookup3::ManyFn;
  struct Named {
    std::string name;
    ManyFn *hash;  // nullptr: one hashlittle call per key
  };
  std::vector<Named> cases = {{"many", tessera_hashlittle_many}};
  for (const auto &k : tessera::lookup3::every_kernel()) {
    if (k.runs_here)
      cases.push_back({std::string("kernel_") + k.name, k.hash_many});
  }
  cases.push_back({"one_call", nullptr});
  std::vector<std::uint32_t> hashes(count);
  auto run = [&](const Named &c) {
    if (c.hash != nullptr) {
      c.hash(set.keys.data(), set.lengths.data(), count, kSeed, hashes.data());
    } else {
      for (std::size_t k = 0; k < count; ++k) {
        hashes[k] = hashlittle(set.keys[k], set.lengths[k], kSeed);
      }
    }
  };
  for (const Named &c : cases) {
    std::fill(hashes.begin(), hashes.end(), 0);
    run(c);
    if (!tessera_bench::agree(state, hashes == want, c.name + " on " + input))
      return;
  }
  std::vector<std::uint64_t> ticks(cases.size());
  for (auto _ : state) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const std::uint64_t start = __rdtsc();
      run(cases[k]);
      benchmark::ClobberMemory();
      ticks[k] += __rdtsc() - start;
    }
  }
  for (std::size_t k = 1; k < cases.size(); ++k) {
    state.counters[cases[k].name + "_ratio"] =
        static_cast<double>(ticks[k]) / static_cast<double>(ticks[0]);
  }
  state.counters["keys"] = static_cast<double>(count);
  state.counters["mean_length"] =
      static_cast<double>(set.bytes.size()) / static_cast<double>(count);
  state.SetItemsProcessed(
      static_cast<std::int64_t>(state.iterations() * count));
}

const bool registered_many = [] {
  for (const char *input :
       {"words", "pci_ids", "mix_0_16", "mix_0_64", "mix_0_4096"}) {
    benchmark::RegisterBenchmark((std::string("hash_many/") + input).c_str(),
                                 bench_many, std::string(input));
  }
  return true;
}();

// Names read hash/<function>/<size>/<offset>, hash_short/<function>/<size>
// for the short keys, and hash_offsets/<function>/<size> for the side-by-side
// runs.
const bool registered = [] {
  struct Named {
    const char *name;
    Hash hash;
    bool every_offset;
  };
  const std::vector<Named> functions = {
      {"hashlittle", run_hashlittle, true},
      {"hashlittle2", run_hashlittle2, true},
      {"hashbig", run_hashbig, true},
      {"hashword", run_hashword, false},
#ifdef TESSERA_BENCH_HAVE_XXHASH
      {"XXH32", run_xxh32, false},
      {"XXH3_64bits", run_xxh3, false},
#endif
  };
  for (const Named &f : functions) {
    if (f.every_offset) {
      for (std::size_t size = kShortest; size <= kLongestShort; ++size) {
        const std::string name =
            std::string("hash_short/") + f.name + "/" + std::to_string(size);
        benchmark::RegisterBenchmark(name.c_str(), bench_hash, f.hash, true,
                                     size, 0);
      }
    }
    for (std::size_t size : kSizes) {
      for (int off = 0; off < (f.every_offset ? 4 : 1); ++off) {
        const std::string name = std::string("hash/") + f.name + "/" +
                                 std::to_string(size) + "/" +
                                 std::to_string(off);
        benchmark::RegisterBenchmark(name.c_str(), bench_hash, f.hash,
                                     f.every_offset, size, off);
      }
      if (f.every_offset) {
        const std::string name =
            std::string("hash_offsets/") + f.name + "/" + std::to_string(size);
        benchmark::RegisterBenchmark(name.c_str(), bench_offsets, f.hash, size);
      }
    }
  }
  return true;
}();

}  // namespace
