/* SPDX-License-Identifier: MIT
   Copyright 2026 The tessera Authors. */

/* A C11 program on tessera's C headers: a record of integers is encoded
   with the vlong codec, and the encoded bytes get a 64-bit checksum from
   hashlittle2, which a reader recomputes before trusting them. */
#include <stdint.h>
#include <stdio.h>

#include <tessera/lookup3.h>
#include <tessera/vlong.h>

int main(void) {
  const long record[] = {42, -7, 300, 65536, -1000000, 0};
  const size_t count = sizeof record / sizeof record[0];
  char bytes[64];
  char *out = bytes;
  int room = (int)sizeof bytes;
  for (size_t i = 0; i < count; ++i) {
    if (write_vlong(&out, &room, record[i]) != 0) return 1;
  }
  const size_t length = (size_t)(out - bytes);
  uint32_t sum_a = 0, sum_b = 0;
  hashlittle2(bytes, length, &sum_a, &sum_b);
  printf("%zu values in %zu bytes, checksum %08x%08x\n", count, length,
         (unsigned)sum_b, (unsigned)sum_a);

  /* The reader: the checksum first, then the values. */
  uint32_t check_a = 0, check_b = 0;
  hashlittle2(bytes, length, &check_a, &check_b);
  if (check_a != sum_a || check_b != sum_b) return 1;
  char *in = bytes;
  int avail = (int)length;
  long v;
  size_t i = 0;
  while (read_vlong(&in, &avail, &v) == 0) {
    if (i == count || v != record[i]) return 1;
    printf("%ld%s", v, ++i == count ? "\n" : " ");
  }
  return avail == 0 && i == count ? 0 : 1;
}
