// Copyright 2026 The tessera Authors.
//
// On x86-64 the exported names are GNU indirect functions: the dynamic
// linker asks the resolver below once, while it relocates the library, and
// binds the name straight to the kernel that suits the processor, so a call
// costs no extra jump. Elsewhere the names are plain definitions of the one
// portable kernel.

#include "tessera/vlong.h"

#include "base/attributes.h"
#include "vlong_kernels.h"

namespace kernels = tessera::vlong_kernels;

#if defined(__x86_64__)

namespace {

// The resolvers are local to this file, so that the exported names are
// described by the functions' own types and not by a resolver's.
[[maybe_unused]] kernels::WriteFn *resolve_write_vlong() __asm__(
    "tessera_resolve_write_vlong");
[[maybe_unused]] kernels::ReadFn *resolve_read_vlong() __asm__(
    "tessera_resolve_read_vlong");

TESSERA_RESOLVER kernels::WriteFn *resolve_write_vlong() {
  return kernels::runs_fast(cpu_features()) ? kernels::write_fast
                                            : kernels::write_baseline;
}

TESSERA_RESOLVER kernels::ReadFn *resolve_read_vlong() {
  return kernels::runs_fast(cpu_features()) ? kernels::read_fast
                                            : kernels::read_baseline;
}

}  // namespace

extern "C" {

TESSERA_EXPORT int write_vlong(char **dest, int *left, long i) noexcept
    __attribute__((ifunc("tessera_resolve_write_vlong")));
TESSERA_EXPORT int read_vlong(char **src, int *left, long *i) noexcept
    __attribute__((ifunc("tessera_resolve_read_vlong")));

}  // extern "C"

#else

extern "C" {

TESSERA_EXPORT int write_vlong(char **dest, int *left, long i) noexcept {
  return kernels::write_kernel(dest, left, i);
}

TESSERA_EXPORT int read_vlong(char **src, int *left, long *i) noexcept {
  return kernels::read_kernel(src, left, i);
}

}  // extern "C"

#endif
