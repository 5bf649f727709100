// Copyright 2026 The tessera Authors.
//
// The tokenizer's entry points, one per instruction set, and the kernel each
// takes for a set. string_utils.cc binds `tokenize` to one of them, on x86-64
// through an indirect function; the tests and the fuzzer call every entry
// point and every kernel the processor can execute, so a fault in a path
// this machine would not pick is still caught.
//
// Contract: an entry point splits a non-empty text at a non-empty set into
// an empty vector exactly as the byte table would, and runs nothing of an
// instruction set beyond the baseline that its resolver or a test has not
// checked the processor for.

#ifndef TESSERA_SRC_TOKENIZE_KERNELS_H_
#define TESSERA_SRC_TOKENIZE_KERNELS_H_

#include <string>
#include <vector>

#include "cpu.h"
#include "tokenize/avx2.h"
#include "tokenize/delimiter_set.h"
#include "tokenize/inline.h"
#include "tokenize/neon.h"
#include "tokenize/portable.h"
#include "tokenize/scan.h"
#include "tokenize/sse.h"

namespace {

// The entry points, by instruction set. Each splits a non-empty `src` at a
// non-empty `set` into the empty `out`.
using SplitFunction = void (*)(const std::string &src, const DelimiterSet &set,
                               bool trim, const std::string &null_subst,
                               std::vector<std::string> *out);

// Every processor: the table look-up.
inline void split_portable(const std::string &src, const DelimiterSet &set,
                           bool trim, const std::string &null_subst,
                           std::vector<std::string> *out) {
  split_with(TableKernel(set), src, trim, null_subst, out);
}

#if defined(__x86_64__)

// 16-byte compares for up to four delimiters, `Wide` beyond.
template <class Wide>
TESSERA_ALWAYS_INLINE void split_sse(const std::string &src,
                                     const DelimiterSet &set, bool trim,
                                     const std::string &null_subst,
                                     std::vector<std::string> *out) {
  switch (set.distinct_count) {
    case 1:
      return split_with(Sse2Compare<1>(set), src, trim, null_subst, out);
    case 2:
      return split_with(Sse2Compare<2>(set), src, trim, null_subst, out);
    case 3:
      return split_with(Sse2Compare<3>(set), src, trim, null_subst, out);
    case 4:
      return split_with(Sse2Compare<4>(set), src, trim, null_subst, out);
    default:
      return split_with(Wide(set), src, trim, null_subst, out);
  }
}

// Every x86-64 processor: beyond four delimiters, the table look-up.
inline void split_sse2(const std::string &src, const DelimiterSet &set,
                       bool trim, const std::string &null_subst,
                       std::vector<std::string> *out) {
  split_sse<TableKernel>(src, set, trim, null_subst, out);
}

// SSSE3: beyond four delimiters, the nibble tables.
TESSERA_SSSE3 inline void split_ssse3(const std::string &src,
                                      const DelimiterSet &set, bool trim,
                                      const std::string &null_subst,
                                      std::vector<std::string> *out) {
  split_sse<Ssse3Nibble>(src, set, trim, null_subst, out);
}

// Splits with the first of `Kernel, Others...` that fits the set; the last
// one takes any set.
template <class Kernel, class... Others>
TESSERA_AVX2 TESSERA_ALWAYS_INLINE void split_with_first_fit(
    const std::string &src, const DelimiterSet &set, bool trim,
    const std::string &null_subst, std::vector<std::string> *out) {
  if constexpr (sizeof...(Others) != 0) {
    if (!Kernel::fits(set)) {
      return split_with_first_fit<Others...>(src, set, trim, null_subst, out);
    }
  }
  split_with(Kernel(set), src, trim, null_subst, out);
}

// AVX2 (with BMI1, which every AVX2 processor has): a range test for runs of
// consecutive values, 32-byte compares up to three delimiters, where they
// cost less than the tables; candidates and classes where the set has few
// enough of them, the nibble tables beyond.
TESSERA_AVX2 inline void split_avx2(const std::string &src,
                                    const DelimiterSet &set, bool trim,
                                    const std::string &null_subst,
                                    std::vector<std::string> *out) {
  // A run of consecutive values takes two operations per 32 bytes however
  // long it is, fewer than the compares of two or three bytes.
  if (set.distinct_count > 1 && Avx2Runs<0, 1>::fits(set)) {
    return split_with(Avx2Runs<0, 1>(set), src, trim, null_subst, out);
  }
  switch (set.distinct_count) {
    case 1:
      return split_with(Avx2Compare<1>(set), src, trim, null_subst, out);
    case 2:
      return split_with(Avx2Compare<2>(set), src, trim, null_subst, out);
    case 3:
      return split_with(Avx2Compare<3>(set), src, trim, null_subst, out);
    default:
      // The kernels in order of the operations each takes per 32 bytes: 3,
      // 4, 4, 5, 5, 5, 6, 6 and 8.
      return split_with_first_fit<
          Avx2Candidates<1>, Avx2Runs<1, 1>, Avx2CandidatesPlusOne<true>,
          Avx2CandidatesPlusOne<false>, Avx2Runs<0, 2>, Avx2Candidates<2, true>,
          Avx2Candidates<2>, Avx2Classes, Avx2Nibble>(src, set, trim,
                                                      null_subst, out);
  }
}

#endif  // defined(__x86_64__)

#if defined(__aarch64__)

// Every aarch64 processor: compares for up to four delimiters, the table
// look-up beyond. NeonNibble classifies any set as well, but timed under
// qemu-aarch64 its whole split is slower than the byte table's, so it is not
// taken here until it has been timed on Arm hardware; the tests check it.
inline void split_neon(const std::string &src, const DelimiterSet &set,
                       bool trim, const std::string &null_subst,
                       std::vector<std::string> *out) {
  switch (set.distinct_count) {
    case 1:
      return split_with(NeonCompare<1>(set), src, trim, null_subst, out);
    case 2:
      return split_with(NeonCompare<2>(set), src, trim, null_subst, out);
    case 3:
      return split_with(NeonCompare<3>(set), src, trim, null_subst, out);
    case 4:
      return split_with(NeonCompare<4>(set), src, trim, null_subst, out);
    default:
      return split_with(TableKernel(set), src, trim, null_subst, out);
  }
}

#endif  // defined(__aarch64__)

// What the entry points beyond SSE2 need of the processor, for the resolver
// and for the tests alike.
#if defined(__x86_64__)
TESSERA_RESOLVER inline bool runs_ssse3(const CpuFeatures &cpu) {
  return cpu.ssse3;
}
TESSERA_RESOLVER inline bool runs_avx2(const CpuFeatures &cpu) {
  return cpu.avx2 && cpu.bmi1;
}
#endif

// Every entry point, and whether this processor can execute it: the tests
// and the fuzzer run each one that it can.
struct SplitPath {
  const char *name;
  SplitFunction split;
  bool runnable;
};

inline std::vector<SplitPath> split_paths() {
#if defined(__x86_64__)
  const CpuFeatures cpu = cpu_features();
  return {{"portable", split_portable, true},
          {"sse2", split_sse2, true},
          {"ssse3", split_ssse3, runs_ssse3(cpu)},
          {"avx2", split_avx2, runs_avx2(cpu)}};
#elif defined(__aarch64__)
  return {{"portable", split_portable, true}, {"neon", split_neon, true}};
#else
  return {{"portable", split_portable, true}};
#endif
}

}  // namespace

#endif  // TESSERA_SRC_TOKENIZE_KERNELS_H_
