// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The hash family's one list of kernels for tessera_hashlittle_many, in
// order of preference, each with what it needs of the processor. The
// resolver in lookup3.cc binds the exported name to the first kernel of the
// list that the processor runs; the tests, the fuzzer and the benchmarks
// walk the same list, so that every kernel this processor can run is
// checked and timed, whichever one the library picked.
//
// A kernel is a type with
//
//   kName      its name in the reports;
//   runs       whether a processor with these features executes it (a
//              resolver calls it, hence TESSERA_RESOLVER);
//   hash_many  the kernel's function, with the exact contract of
//              tessera_hashlittle_many (include/tessera/lookup3.h), named
//              after the kernel (hash_many_avx2, ...).
//
// The list's last kernel runs on any processor of its architecture.

#ifndef TESSERA_SRC_LOOKUP3_KERNELS_H_
#define TESSERA_SRC_LOOKUP3_KERNELS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/cpu.h"
#include "lookup3/avx2.h"
#include "lookup3/hash.h"

namespace tessera::lookup3 {

struct Baseline {
  static constexpr const char *kName = "baseline";
  TESSERA_RESOLVER static bool runs(const CpuFeatures & /*cpu*/) {
    return true;
  }
  static constexpr ManyFn *hash_many = hash_many_baseline;
};

template <typename... K>
struct KernelList {};

#if defined(__x86_64__)
using Kernels = KernelList<Avx2, Baseline>;
#else
using Kernels = KernelList<Baseline>;
#endif

// The function of the first kernel of the list that the processor runs. A
// template rather than a table of pointers, so that the resolver reads no
// data that the dynamic linker may not have relocated yet.
template <typename K, typename... Rest>
TESSERA_RESOLVER ManyFn *choose(const CpuFeatures &cpu,
                                KernelList<K, Rest...> /*list*/) {
  if constexpr (sizeof...(Rest) > 0) {
    if (!K::runs(cpu)) return choose(cpu, KernelList<Rest...>{});
  }
  return K::hash_many;
}

// A kernel as the tests, the fuzzer and the benchmarks see it.
struct Kernel {
  const char *name;
  ManyFn *hash_many;
  bool runs_here;  // whether this processor executes it
};

template <typename... K>
std::array<Kernel, sizeof...(K)> describe(KernelList<K...> /*list*/) {
  const CpuFeatures cpu = cpu_features();
  return {{{K::kName, K::hash_many, K::runs(cpu)}...}};
}

// Every kernel of the list, in its order.
inline auto every_kernel() { return describe(Kernels{}); }

}  // namespace tessera::lookup3

#endif  // TESSERA_SRC_LOOKUP3_KERNELS_H_
