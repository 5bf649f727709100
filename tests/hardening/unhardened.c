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
