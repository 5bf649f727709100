// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// vlong: a compact, self-delimiting encoding of signed 64-bit integers.
//
// Values in [-112, 127] take a single byte holding the value itself. Every
// other value v takes a header byte followed by N = 1..8 payload bytes, so no
// encoding is longer than nine bytes:
//
//   v >= 128    header 0x8F..0x88 (-112 - N), payload = v, big-endian
//   v <= -113   header 0x87..0x80 (-120 - N), payload = ~v, big-endian
//
// N is the number of significant bytes of the payload. For example 128 is
// `8F 80`, 256 is `8E 01 00`, -113 is `87 70` and -2^63 is
// `80 7F FF FF FF FF FF FF FF`.
//
// Both functions work at a caller-owned cursor (`*dest`, `*src`) with a
// caller-owned count of bytes allowed there (`*left`). A call that succeeds
// moves the cursor past the encoding, lowers the count by its size and
// returns 0; a call that fails returns -1 and leaves cursor and count as they
// were. Neither function allocates, keeps state, or touches a byte outside
// `[*cursor, *cursor + *left)`. They are safe to call from any number of
// threads on distinct cursors.
//
// For many values at once, tessera_write_vlongs and tessera_read_vlongs do
// what a loop of the one-value calls does, with one call for the whole run:
// use them when the values are at hand in an array, and the one-value
// functions when each value is made or used as it goes.
//
// Example:
//
//   char buf[64];
//   char *out = buf;
//   int room = sizeof buf;
//   if (write_vlong(&out, &room, 300) != 0) { /* no room */ }  // 8E 01 2C
//
//   char *in = buf;
//   int avail = (int)(out - buf);
//   long value;
//   while (read_vlong(&in, &avail, &value) == 0) { /* use value */ }

#ifndef TESSERA_VLONG_H_
#define TESSERA_VLONG_H_

#include <stddef.h>

// A result left unread is a bug (a status that says whether the cursor moved),
// so compilers warn about it: in C++ through [[nodiscard]], in GNU C through
// warn_unused_result (which no cast to void silences).
#if defined(__cplusplus) && __cplusplus >= 201703L
#define TESSERA_VLONG_NODISCARD [[nodiscard]]
#elif defined(__GNUC__)
#define TESSERA_VLONG_NODISCARD __attribute__((__warn_unused_result__))
#else
#define TESSERA_VLONG_NODISCARD
#endif

#ifdef __cplusplus
#define TESSERA_VLONG_NOEXCEPT noexcept
extern "C" {
#else
#define TESSERA_VLONG_NOEXCEPT
#endif

// Encodes `i` at the cursor `*dest`, which has room for `*left` bytes.
//
// Returns 0 when the whole encoding (1 to 9 bytes) fits: the bytes are stored
// at `*dest`, and no other byte, however large `*left` is; `*dest` is
// advanced past them and `*left` lowered by their number. Returns -1 when it
// does not fit, with `*dest` and `*left` unchanged. A multi-byte value that
// fails with `*left` >= 1 has still stored its header byte at `*dest` (and
// nothing else); with `*left` <= 0 nothing is stored.
//
// Preconditions: `dest`, `*dest` and `left` are valid, and `*left` bytes are
// writable at `*dest`.
TESSERA_VLONG_NODISCARD int write_vlong(char **dest, int *left,
                                        long i) TESSERA_VLONG_NOEXCEPT;

// Decodes one value at the cursor `*src`, where `*left` bytes are readable.
//
// Returns 0 when a whole encoding is present: the value is stored in `*i`,
// `*src` is advanced past the encoding and `*left` lowered by its size.
// Returns -1, changing neither `*src`, `*left` nor `*i`, when `*left` <= 0
// (no byte is read) or when the header announces more payload bytes than
// remain. Every header decodes: the decoder accepts longer-than-needed forms,
// and an 8-byte payload with its top bit set yields a value of the other sign.
//
// Preconditions: `src`, `*src`, `left` and `i` are valid, and `*left` bytes
// are readable at `*src`.
TESSERA_VLONG_NODISCARD int read_vlong(char **src, int *left,
                                       long *i) TESSERA_VLONG_NOEXCEPT;

// Writes values[0..count) in a row at *dest, as many whole values as fit in
// *left bytes; moves *dest and lowers *left past them, and returns how many
// were written.
//
// Exactly a loop of write_vlong over the values that stops at the first one
// that does not fit: the same bytes, cursor and count. So when a value does
// not fit with `*left` >= 1 its header byte is still stored at the final
// `*dest`, as write_vlong stores it; nothing is stored past
// `*dest + *left` and no value past values[count - 1] is read. `count` 0 and
// `*left` <= 0 are valid and write nothing of the values.
//
// Preconditions: `dest`, `*dest` and `left` are valid, `*left` bytes are
// writable at `*dest`, and `count` values are readable at `values` (which is
// not read when `count` is 0). The values and the buffer must not overlap.
TESSERA_VLONG_NODISCARD size_t
tessera_write_vlongs(char **dest, int *left, const long *values,
                     size_t count) TESSERA_VLONG_NOEXCEPT;

// Reads up to count values from *src's *left bytes into values; moves the
// cursor and the count past them and returns how many were read. A value cut
// short by the end of the bytes is not read: the cursor stops at its first
// byte, with *left its bytes.
//
// Exactly a loop of read_vlong that stops at `count` values or at its first
// -1: the same values, cursor and count. values[k] is stored for the values
// read and for no other k; no byte outside `[*src, *src + *left)` is read,
// and none at all when `*left` <= 0. `count` 0 is valid.
//
// Preconditions: `src`, `*src` and `left` are valid, `*left` bytes are
// readable at `*src`, and `count` values are writable at `values`. The
// values and the buffer must not overlap.
TESSERA_VLONG_NODISCARD size_t tessera_read_vlongs(
    char **src, int *left, long *values, size_t count) TESSERA_VLONG_NOEXCEPT;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // TESSERA_VLONG_H_
