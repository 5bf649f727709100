// Copyright 2026 The tessera Authors.
//
// What the delimiter set, the scan and the kernels share below them: the
// mark of a function that must be inlined into its caller (the scan's
// templates are inlined into an entry point that carries an instruction
// set's target attribute, and the kernels into them in turn) and the count
// of the bits of a word.

#ifndef TESSERA_SRC_TOKENIZE_BITS_H_
#define TESSERA_SRC_TOKENIZE_BITS_H_

#include <cstdint>

#define TESSERA_ALWAYS_INLINE inline __attribute__((always_inline))

namespace {

// Written out rather than a builtin, which without the instruction may
// become a library call; compilers turn this form into the instruction
// where the target has it.
TESSERA_ALWAYS_INLINE unsigned popcount64(std::uint64_t x) {
  x -= (x >> 1U) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2U) & 0x3333333333333333ULL);
  x = (x + (x >> 4U)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56U);
}

}  // namespace

#endif  // TESSERA_SRC_TOKENIZE_BITS_H_
