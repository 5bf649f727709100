// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// What the processor reports, for the resolvers of the library's GNU
// indirect functions, and the attribute every resolver carries: the dynamic
// linker calls a resolver once, while it relocates the library, and binds the
// exported name to the variant the resolver returns. That is the library's one
// way of choosing CPU-specific code; there is no constructor and nothing is
// cached, each resolver asks the processor itself.
//
// A resolver runs before any constructor, and so before a sanitizer's or a
// fuzzer's runtime is ready, and in a statically linked program before the
// stack guard's value is set up: it and everything it calls carry
// TESSERA_RESOLVER, which keeps that instrumentation and the stack protector
// out, and touch nothing but registers and their own stack.
//
// Every facility binds its names the same way: a resolver local to the
// facility's source file, declared with the asm label
// tessera_resolve_<name>, and the bound declaration with
// __attribute__((ifunc("tessera_resolve_<name>"))). The label gives the
// attribute a plain name to use whatever the compiler would call a local
// function (and the declaration is [[maybe_unused]], as a compiler need not
// count the attribute as a use); being local, the resolver does not lend an
// exported name its own type in the debug information.

#ifndef TESSERA_SRC_BASE_CPU_H_
#define TESSERA_SRC_BASE_CPU_H_

#if defined(__clang__)
#define TESSERA_RESOLVER                                                   \
  __attribute__((                                                          \
      no_sanitize("address", "thread", "undefined", "memory", "coverage"), \
      no_instrument_function, no_stack_protector))
#else
#define TESSERA_RESOLVER                                        \
  __attribute__((no_sanitize_address, no_sanitize_thread,       \
                 no_sanitize_undefined, no_instrument_function, \
                 no_stack_protector))
#endif

#if defined(__x86_64__)

#include <cpuid.h>

namespace {

// A plain aggregate: a constructor would be one more function that a
// sanitizer instruments and the resolver calls.
struct CpuFeatures {
  bool ssse3;
  bool movbe;
  bool bmi1;
  bool bmi2;
  // Without LZCNT its encoding executes as BSR and gives other results, so
  // this bit is a matter of correctness, not only of speed.
  bool lzcnt;
  // AVX2 counts only when the operating system saves the 256-bit registers.
  bool avx2;
  bool popcnt;
  // AVX-512 F and BW with the byte permutes (VBMI), counted only when the
  // operating system saves the mask and 512-bit registers.
  bool avx512_vbmi;
};

// One cpuid query. The macros of <cpuid.h> expand to the instruction
// itself; its __get_cpuid functions are not always inlined, and a sanitizer
// would instrument them.
TESSERA_RESOLVER inline void cpuid(unsigned leaf, unsigned *a, unsigned *b,
                                   unsigned *c, unsigned *d) {
  __cpuid_count(leaf, 0, *a, *b, *c, *d);
}

TESSERA_RESOLVER inline CpuFeatures cpu_features() {
  CpuFeatures f;
  f.ssse3 = f.movbe = f.bmi1 = f.bmi2 = f.lzcnt = f.avx2 = false;
  f.popcnt = f.avx512_vbmi = false;
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  cpuid(0, &a, &b, &c, &d);
  const unsigned max_leaf = a;
  if (max_leaf < 1) return f;
  cpuid(1, &a, &b, &c, &d);
  f.ssse3 = (c & bit_SSSE3) != 0;
  f.movbe = (c & bit_MOVBE) != 0;
  f.popcnt = (c & bit_POPCNT) != 0;
  bool ymm_saved = false;
  bool zmm_saved = false;
  if ((c & bit_OSXSAVE) != 0 && (c & bit_AVX) != 0) {
    unsigned lo = 0;
    unsigned hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    ymm_saved = (lo & 6) == 6;  // XMM and YMM state
    // and the mask registers, the upper halves of ZMM0-15 and ZMM16-31
    zmm_saved = (lo & 0xE6) == 0xE6;
  }
  if (max_leaf >= 7) {
    cpuid(7, &a, &b, &c, &d);
    f.bmi1 = (b & bit_BMI) != 0;
    f.bmi2 = (b & bit_BMI2) != 0;
    f.avx2 = ymm_saved && (b & bit_AVX2) != 0;
    f.avx512_vbmi = zmm_saved && (b & bit_AVX512F) != 0 &&
                    (b & bit_AVX512BW) != 0 && (c & bit_AVX512VBMI) != 0;
  }
  cpuid(0x80000000, &a, &b, &c, &d);
  if (a >= 0x80000001) {
    cpuid(0x80000001, &a, &b, &c, &d);
    f.lzcnt = (c & bit_LZCNT) != 0;
  }
  return f;
}

}  // namespace

#else

namespace {

// Elsewhere every facility has one kernel per function, bound directly, and
// nothing to ask the processor; the kernel lists still take features.
struct CpuFeatures {};

TESSERA_RESOLVER inline CpuFeatures cpu_features() { return {}; }

}  // namespace

#endif  // defined(__x86_64__)

#endif  // TESSERA_SRC_BASE_CPU_H_
