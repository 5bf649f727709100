// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The codec's one list of kernels, in order of preference, each with what it
// needs of the processor. The resolvers in vlong.cc bind write_vlong and
// read_vlong to the first kernel of the list that the processor runs; the
// tests and the fuzzer walk the same list, so that every kernel this
// processor can run is checked, whichever one the library picked.
//
// A kernel is a type with
//
//   kName  its name in the tests' and the fuzzer's reports;
//   runs   whether a processor with these features executes it (a
//          resolver calls it, hence TESSERA_RESOLVER);
//   write  and read, the kernel's functions, with the exact contract of the
//          exported function each stands for (include/tessera/vlong.h);
//          named after the kernel (write_fast, ...), so that a profile or a
//          disassembly tells them apart.
//
// The list's last kernel runs on any processor of its architecture.

#ifndef TESSERA_SRC_VLONG_KERNELS_H_
#define TESSERA_SRC_VLONG_KERNELS_H_

#include <array>

#include "base/cpu.h"
#include "vlong/format.h"
#include "vlong/x86.h"

namespace tessera::vlong {

// The format's algorithm as the compiler builds it for any processor.
TESSERA_VLONG_WRITER inline int write_baseline(char **dest, int *left,
                                               long i) noexcept {
  return write_kernel(dest, left, i);
}
inline int read_baseline(char **src, int *left, long *i) noexcept {
  return read_kernel(src, left, i);
}

struct Baseline {
  static constexpr const char *kName = "baseline";
  TESSERA_RESOLVER static bool runs(const CpuFeatures & /*cpu*/) {
    return true;
  }
  static constexpr WriteFn *write = write_baseline;
  static constexpr ReadFn *read = read_baseline;
};

template <typename... K>
struct KernelList {};

#if defined(__x86_64__)
using Kernels = KernelList<Fast, Baseline>;
#else
using Kernels = KernelList<Baseline>;
#endif

// The first kernel of the list that the processor runs. Templates rather
// than a table of pointers, so that a resolver reads no data that the
// dynamic linker may not have relocated yet.
template <typename K, typename... Rest>
TESSERA_RESOLVER WriteFn *choose_write(const CpuFeatures &cpu,
                                       KernelList<K, Rest...> /*list*/) {
  if constexpr (sizeof...(Rest) > 0) {
    if (!K::runs(cpu)) return choose_write(cpu, KernelList<Rest...>{});
  }
  return K::write;
}

template <typename K, typename... Rest>
TESSERA_RESOLVER ReadFn *choose_read(const CpuFeatures &cpu,
                                     KernelList<K, Rest...> /*list*/) {
  if constexpr (sizeof...(Rest) > 0) {
    if (!K::runs(cpu)) return choose_read(cpu, KernelList<Rest...>{});
  }
  return K::read;
}

// A kernel as the tests and the fuzzer see it.
struct Kernel {
  const char *name;
  WriteFn *write;
  ReadFn *read;
  bool runs_here;  // whether this processor executes it
};

template <typename... K>
std::array<Kernel, sizeof...(K)> describe(KernelList<K...> /*list*/) {
  const CpuFeatures cpu = cpu_features();
  return {{{K::kName, K::write, K::read, K::runs(cpu)}...}};
}

// Every kernel of the list, in its order.
inline auto every_kernel() { return describe(Kernels{}); }

}  // namespace tessera::vlong

#endif  // TESSERA_SRC_VLONG_KERNELS_H_
