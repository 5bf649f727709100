// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The codec on a processor whose C library cannot run: under an emulator
// told to lack BMI1 but not BMI2, glibc's own string functions stop on SHRX,
// and so does a GoogleTest binary before its first case. This program calls
// nothing of the C library. It writes the values at every size boundary of
// both signs through the exported functions, checks each encoding against
// the format built here byte by byte, and reads them back; the exit status
// names the first fault (0: none), as nothing may be printed.

#include <stddef.h>
#include <stdint.h>

#include "tessera/vlong.h"

// The encoding of v, one byte at a time; returns its size.
static int model_encode(long v, unsigned char *out) {
  if (v >= -112 && v <= 127) {
    out[0] = (unsigned char)v;
    return 1;
  }
  const int negative = v < 0;
  const uint64_t payload = negative ? ~(uint64_t)v : (uint64_t)v;
  int n = 0;
  for (uint64_t rest = payload; rest != 0; rest >>= 8) ++n;
  out[0] = (unsigned char)((negative ? -120 : -112) - n);
  for (int k = 0; k < n; ++k) {
    out[1 + k] = (unsigned char)(payload >> (8 * (n - 1 - k)));
  }
  return 1 + n;
}

int main(void) {
  enum { kValues = 2 + 4 * 8, kRoom = kValues * 9 };
  long values[kValues];
  int count = 0;
  values[count++] = -112;
  values[count++] = 127;
  // 2^(8k) - 1 and 2^(8k), and their negative twins, for k = 1..8 (the
  // last pair wraps to the extremes of the type).
  for (int k = 1; k <= 8; ++k) {
    const uint64_t edge = k == 8 ? UINT64_C(1) << 63 : UINT64_C(1) << (8 * k);
    values[count++] = (long)(edge - 1);
    values[count++] = (long)edge;
    values[count++] = (long)~(edge - 1);
    values[count++] = (long)~edge;
  }

  char buffer[kRoom];
  char *cursor = buffer;
  int left = kRoom;
  int written = 0;
  for (int v = 0; v < count; ++v) {
    unsigned char expected[9];
    const int size = model_encode(values[v], expected);
    char *const at = cursor;
    if (write_vlong(&cursor, &left, values[v]) != 0) return 1;
    if (cursor != at + size) return 2;
    for (int b = 0; b < size; ++b) {
      if ((unsigned char)at[b] != expected[b]) return 3;
    }
    written += size;
  }
  if (left != kRoom - written) return 4;

  char *src = buffer;
  int readable = written;
  for (int v = 0; v < count; ++v) {
    long value = 0;
    if (read_vlong(&src, &readable, &value) != 0) return 5;
    if (value != values[v]) return 6;
  }
  if (readable != 0 || src != buffer + written) return 7;
  return 0;
}
