// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The codec's exported functions. On x86-64 they are GNU indirect
// functions: the dynamic linker asks the resolvers below once, while it
// relocates the library, and binds each name straight to the first kernel of
// the codec's list (vlong/kernels.h) that the processor runs, so a call
// costs no extra jump. Elsewhere the list holds one kernel, and the names
// are plain definitions of it.

#include "tessera/vlong.h"

#include <type_traits>

#include "base/attributes.h"
#include "base/cpu.h"
#include "vlong/kernels.h"

namespace vlong = tessera::vlong;

#if defined(__x86_64__)

namespace {

// The resolvers are local to this file, so that the exported names are
// described by the functions' own types and not by a resolver's.
[[maybe_unused]] vlong::WriteFn *resolve_write_vlong() __asm__(
    "tessera_resolve_write_vlong");
[[maybe_unused]] vlong::ReadFn *resolve_read_vlong() __asm__(
    "tessera_resolve_read_vlong");
[[maybe_unused]] vlong::WriteManyFn *resolve_write_vlongs() __asm__(
    "tessera_resolve_tessera_write_vlongs");
[[maybe_unused]] vlong::ReadManyFn *resolve_read_vlongs() __asm__(
    "tessera_resolve_tessera_read_vlongs");

TESSERA_RESOLVER vlong::WriteFn *resolve_write_vlong() {
  vlong::Functions chosen;
  vlong::choose(cpu_features(), vlong::Kernels{}, &chosen);
  return chosen.write;
}

TESSERA_RESOLVER vlong::ReadFn *resolve_read_vlong() {
  vlong::Functions chosen;
  vlong::choose(cpu_features(), vlong::Kernels{}, &chosen);
  return chosen.read;
}

TESSERA_RESOLVER vlong::WriteManyFn *resolve_write_vlongs() {
  vlong::Functions chosen;
  vlong::choose(cpu_features(), vlong::Kernels{}, &chosen);
  return chosen.write_many;
}

TESSERA_RESOLVER vlong::ReadManyFn *resolve_read_vlongs() {
  vlong::Functions chosen;
  vlong::choose(cpu_features(), vlong::Kernels{}, &chosen);
  return chosen.read_many;
}

}  // namespace

extern "C" {

TESSERA_EXPORT int write_vlong(char **dest, int *left, long i) noexcept
    __attribute__((ifunc("tessera_resolve_write_vlong")));
TESSERA_EXPORT int read_vlong(char **src, int *left, long *i) noexcept
    __attribute__((ifunc("tessera_resolve_read_vlong")));
TESSERA_EXPORT size_t tessera_write_vlongs(char **dest, int *left,
                                           const long *values,
                                           size_t count) noexcept
    __attribute__((ifunc("tessera_resolve_tessera_write_vlongs")));
TESSERA_EXPORT size_t tessera_read_vlongs(char **src, int *left, long *values,
                                          size_t count) noexcept
    __attribute__((ifunc("tessera_resolve_tessera_read_vlongs")));

}  // extern "C"

#else

static_assert(
    std::is_same_v<vlong::Kernels, vlong::KernelList<vlong::Baseline> >,
    "without indirect functions the list holds one kernel");

extern "C" {

TESSERA_EXPORT int write_vlong(char **dest, int *left, long i) noexcept {
  return vlong::write_baseline(dest, left, i);
}

TESSERA_EXPORT int read_vlong(char **src, int *left, long *i) noexcept {
  return vlong::read_baseline(src, left, i);
}

TESSERA_EXPORT size_t tessera_write_vlongs(char **dest, int *left,
                                           const long *values,
                                           size_t count) noexcept {
  return vlong::write_many_baseline(dest, left, values, count);
}

TESSERA_EXPORT size_t tessera_read_vlongs(char **src, int *left, long *values,
                                          size_t count) noexcept {
  return vlong::read_many_baseline(src, left, values, count);
}

}  // extern "C"

#endif
