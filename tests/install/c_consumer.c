/* SPDX-License-Identifier: MIT
   Copyright 2026 The tessera Authors. */

/* A C11 host program: links the installed library through the C headers and
   prints values whose bytes and hashes are fixed. */
#include <stdio.h>

#include <tessera/lookup3.h>
#include <tessera/version.h>
#include <tessera/vlong.h>

static int show_vlong(void) {
  char buf[32];
  char *out = buf;
  int room = (int)sizeof buf;
  const long values[] = {127, 128, -113, 65536};
  for (size_t k = 0; k < sizeof values / sizeof values[0]; ++k) {
    if (write_vlong(&out, &room, values[k]) != 0) return 1;
  }
  printf("vlong bytes:");
  for (const char *p = buf; p != out; ++p) printf(" %02X", (unsigned char)*p);
  printf("\n");

  char *in = buf;
  int avail = (int)(out - buf);
  long v;
  printf("vlong values:");
  while (read_vlong(&in, &avail, &v) == 0) printf(" %ld", v);
  printf("\n");
  return avail == 0 ? 0 : 1;
}

static void show_lookup3(void) {
  const uint32_t words[] = {1, 2, 3, 4};
  uint32_t pc = 0, pb = 0;
  hashlittle2("abc", 3, &pc, &pb);
  printf("hashword {1,2,3,4}: %08x\n", (unsigned)hashword(words, 4, 0));
  printf("hashlittle abc: %08x\n", (unsigned)hashlittle("abc", 3, 0));
  printf("hashbig abc: %08x\n", (unsigned)hashbig("abc", 3, 0));
  printf("hashlittle2 abc: %08x %08x\n", (unsigned)pc, (unsigned)pb);
}

int main(void) {
  printf("version: %s (%d)\n", TESSERA_VERSION_STRING, TESSERA_VERSION);
  show_lookup3();
  return show_vlong();
}
