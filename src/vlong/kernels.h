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
//          disassembly tells them apart;
//   write_many and read_many, the same for the bulk functions
//          (tessera_write_vlongs, tessera_read_vlongs).
//
// The list's last kernel runs on any processor of its architecture.

#ifndef TESSERA_SRC_VLONG_KERNELS_H_
#define TESSERA_SRC_VLONG_KERNELS_H_

#include <array>

#include "base/cpu.h"
#include "vlong/avx2.h"
#include "vlong/format.h"
#include "vlong/ssse3.h"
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
TESSERA_VLONG_WRITER inline std::size_t write_many_baseline(
    char **dest, int *left, const long *values, std::size_t count) noexcept {
  return write_run(dest, left, values, count);
}
// Out of line, as the window readers jump to it for short calls.
__attribute__((noinline)) inline std::size_t read_many_baseline(
    char **src, int *left, long *values, std::size_t count) noexcept {
  return read_run<read_unchecked>(src, left, values, count);
}

struct Baseline {
  static constexpr const char *kName = "baseline";
  TESSERA_RESOLVER static bool runs(const CpuFeatures & /*cpu*/) {
    return true;
  }
  static constexpr WriteFn *write = write_baseline;
  static constexpr ReadFn *read = read_baseline;
  static constexpr WriteManyFn *write_many = write_many_baseline;
  static constexpr ReadManyFn *read_many = read_many_baseline;
};

#if defined(__x86_64__)
TESSERA_VLONG_SSSE3_TARGET inline std::size_t read_many_ssse3(
    char **src, int *left, long *values, std::size_t count) noexcept {
  return read_windows<read_unchecked, read_many_baseline>(src, left, values,
                                                          count);
}

// The window reader with the baseline's other functions and its reader for
// the last bytes, for processors with SSSE3 but not the fast kernel's set.
struct Ssse3 {
  static constexpr const char *kName = "ssse3";
  TESSERA_RESOLVER static bool runs(const CpuFeatures &f) { return f.ssse3; }
  static constexpr WriteFn *write = write_baseline;
  static constexpr ReadFn *read = read_baseline;
  static constexpr WriteManyFn *write_many = write_many_baseline;
  static constexpr ReadManyFn *read_many = read_many_ssse3;
};
#endif

template <typename... K>
struct KernelList {};

#if defined(__x86_64__)
using Kernels = KernelList<Avx2, FastSsse3, Fast, Ssse3, Baseline>;
#else
using Kernels = KernelList<Baseline>;
#endif

// A kernel's functions.
struct Functions {
  WriteFn *write;
  ReadFn *read;
  WriteManyFn *write_many;
  ReadManyFn *read_many;
};

// The functions of the first kernel of the list that the processor runs,
// so that every resolver takes the same kernel. A template rather than a
// table of pointers, so that a resolver reads no data that the dynamic
// linker may not have relocated yet.
template <typename K, typename... Rest>
TESSERA_RESOLVER void choose(const CpuFeatures &cpu,
                             KernelList<K, Rest...> /*list*/, Functions *out) {
  if constexpr (sizeof...(Rest) > 0) {
    if (!K::runs(cpu)) return choose(cpu, KernelList<Rest...>{}, out);
  }
  out->write = K::write;
  out->read = K::read;
  out->write_many = K::write_many;
  out->read_many = K::read_many;
}

// A kernel as the tests and the fuzzer see it.
struct Kernel {
  const char *name;
  WriteFn *write;
  ReadFn *read;
  WriteManyFn *write_many;
  ReadManyFn *read_many;
  bool runs_here;  // whether this processor executes it
};

template <typename... K>
std::array<Kernel, sizeof...(K)> describe(KernelList<K...> /*list*/) {
  const CpuFeatures cpu = cpu_features();
  return {{{K::kName, K::write, K::read, K::write_many, K::read_many,
            K::runs(cpu)}...}};
}

// Every kernel of the list, in its order.
inline auto every_kernel() { return describe(Kernels{}); }

}  // namespace tessera::vlong

#endif  // TESSERA_SRC_VLONG_KERNELS_H_
