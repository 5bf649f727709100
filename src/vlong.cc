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

TESSERA_RESOLVER vlong::WriteFn *resolve_write_vlong() {
  return vlong::choose_write(cpu_features(), vlong::Kernels{});
}

TESSERA_RESOLVER vlong::ReadFn *resolve_read_vlong() {
  return vlong::choose_read(cpu_features(), vlong::Kernels{});
}

}  // namespace

extern "C" {

TESSERA_EXPORT int write_vlong(char **dest, int *left, long i) noexcept
    __attribute__((ifunc("tessera_resolve_write_vlong")));
TESSERA_EXPORT int read_vlong(char **src, int *left, long *i) noexcept
    __attribute__((ifunc("tessera_resolve_read_vlong")));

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

}  // extern "C"

#endif
