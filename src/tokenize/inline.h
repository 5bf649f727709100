// Copyright 2026 The tessera Authors.
//
// The mark of a function that must be inlined into its caller: the scan's
// templates are inlined into an entry point that carries an instruction
// set's target attribute, and the kernels into them in turn.

#ifndef TESSERA_SRC_TOKENIZE_INLINE_H_
#define TESSERA_SRC_TOKENIZE_INLINE_H_

#define TESSERA_ALWAYS_INLINE inline __attribute__((always_inline))

#endif  // TESSERA_SRC_TOKENIZE_INLINE_H_
