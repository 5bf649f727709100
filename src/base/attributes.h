// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The attributes every facility's sources share, spelled once.
//
// TESSERA_EXPORT marks a function definition as part of the shared object's
// public boundary. The library is built with hidden visibility, so anything
// not marked stays local, and the version script (tessera.map) cannot export
// a hidden symbol: the mark makes a name eligible, and the script's patterns
// decide which eligible names are exported. The file-set classes are marked
// as a whole instead, by a visibility pragma around their header
// (fileset.cc), since their virtual tables and type information have no
// definition to carry a mark.
//
// TESSERA_ALWAYS_INLINE is for the small shared steps of a kernel: they are
// inlined into the kernel's entry point, whatever the optimiser would judge,
// so that they are compiled with the entry point's target instructions and
// keep their values in its registers.

#ifndef TESSERA_SRC_BASE_ATTRIBUTES_H_
#define TESSERA_SRC_BASE_ATTRIBUTES_H_

#define TESSERA_EXPORT __attribute__((visibility("default")))

#define TESSERA_ALWAYS_INLINE inline __attribute__((always_inline))

// A function out of line that every unit compiling it must share: GCC
// otherwise clones such a function per unit for the arguments each one
// passes, and the linker keeps every clone. Clang makes no such clones.
#if defined(__clang__)
#define TESSERA_SHARED_OUT_OF_LINE __attribute__((noinline))
#else
#define TESSERA_SHARED_OUT_OF_LINE __attribute__((noinline, noclone))
#endif

#endif  // TESSERA_SRC_BASE_ATTRIBUTES_H_
