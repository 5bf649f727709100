/* SPDX-License-Identifier: MIT
   Copyright 2026 The tessera Authors. */

/* A shared object built without hardening, linked with a relocation in its
   code, so that the hardening check is seen to refuse each weakness. */
#include <string.h>

int unhardened_counter;

/* An absolute address stored in .text: the loader must write to the code. */
__asm__(
    ".text\n"
    ".globl unhardened_text_word\n"
    "unhardened_text_word:\n"
    ".8byte unhardened_counter\n");

int unhardened_copy(const char *s) {
  char buf[64];
  strncpy(buf, s, sizeof buf - 1);
  buf[sizeof buf - 1] = '\0';
  unhardened_counter += (int)strlen(buf);
  return unhardened_counter;
}

#if defined(__x86_64__)
/* An indirect function whose resolver reads the stack guard, as a resolver
   built with a stack protector does. */
static int unhardened_one(void) { return 1; }

static int (*unhardened_resolve(void))(void) {
  unsigned long guard;
  __asm__ volatile("mov %%fs:0x28, %0" : "=r"(guard));
  unhardened_counter += (int)(guard & 1);
  return unhardened_one;
}

int unhardened_indirect(void) __attribute__((ifunc("unhardened_resolve")));
#endif
