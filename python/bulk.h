// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The module's whole-array calls into the library, in one place: the codec
// over many values and lookup3 over many keys, on the library's many-value
// entry points. Each is a loop of the one-value function (writing or reading
// stops at the first value that does not fit or is cut short, with the
// cursor on its first byte).

#ifndef TESSERA_PYTHON_BULK_H_
#define TESSERA_PYTHON_BULK_H_

#include <cstddef>
#include <cstdint>

#include "tessera/lookup3.h"
#include "tessera/vlong.h"

namespace tessera_python {

// Writes values[0..count) at *dest until one does not fit; returns how many
// were written. *dest and *left follow the values written.
inline size_t WriteVlongs(char **dest, int *left, const long *values,
                          size_t count) {
  return tessera_write_vlongs(dest, left, values, count);
}

// Reads up to count values from *src; stops early at a value cut short,
// leaving *src on its first byte. Returns how many were read.
inline size_t ReadVlongs(char **src, int *left, long *values, size_t count) {
  return tessera_read_vlongs(src, left, values, count);
}

// hashes[i] = hashlittle(keys[i], lengths[i], initval).
inline void HashlittleMany(const void *const *keys, const size_t *lengths,
                           size_t count, uint32_t initval, uint32_t *hashes) {
  tessera_hashlittle_many(keys, lengths, count, initval, hashes);
}

}  // namespace tessera_python

#endif  // TESSERA_PYTHON_BULK_H_
