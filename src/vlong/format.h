// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The vlong format's algorithm, written once: write_kernel and read_kernel
// have the exact contract of write_vlong and read_vlong
// (include/tessera/vlong.h), and every kernel of the codec (kernels.h) is
// either one of them compiled for a processor or, on x86-64, the same steps
// written out in that processor's instructions (x86.h). Both take the size
// and the value from arithmetic and conditional moves rather than jumps on
// the size, which a stream of mixed sizes would mispredict (the x86 writer
// jumps over one store, where x86.h says why).

#ifndef TESSERA_SRC_VLONG_FORMAT_H_
#define TESSERA_SRC_VLONG_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/attributes.h"
#include "base/byte_order.h"

namespace tessera::vlong {

using WriteFn = int(char **dest, int *left, long i) noexcept;
using ReadFn = int(char **src, int *left, long *i) noexcept;
using WriteManyFn = std::size_t(char **dest, int *left, const long *values,
                                std::size_t count) noexcept;
using ReadManyFn = std::size_t(char **src, int *left, long *values,
                               std::size_t count) noexcept;

constexpr int kPositiveBase = -112;  // header = base - payload size
constexpr int kNegativeBase = -120;
// The widest encoding: a header byte and eight payload bytes. With at least
// this many bytes readable at the cursor, reading needs no further look at
// the count.
constexpr int kMaxSize = 9;

template <typename T>
TESSERA_ALWAYS_INLINE void store(char *p, T v) {
  std::memcpy(p, &v, sizeof v);  // one move of sizeof v bytes, not a call
}

template <typename T>
TESSERA_ALWAYS_INLINE T load(const char *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// When `x` > `limit` (unsigned), replaces `a` by `a_yes` and `b` by `b_yes`,
// with one compare and two conditional moves: the compiler turns a plain
// `?:` on this kind of choice back into a jump, which a run of mixed sizes
// mispredicts about every other value.
template <typename A, typename B>
TESSERA_ALWAYS_INLINE void select_above(std::uint64_t x, std::uint64_t limit,
                                        A &a, A a_yes, B &b, B b_yes) {
  static_assert(sizeof(A) == 8 && sizeof(B) == 8, "64-bit registers");
#if defined(__x86_64__)
  __asm__(
      "cmp %[limit], %[x]\n\tcmova %[a_yes], %[a]\n\tcmova %[b_yes], %[b]"
      : [a] "+r"(a), [b] "+r"(b)
      : [a_yes] "r"(a_yes), [b_yes] "r"(b_yes), [x] "r"(x), [limit] "re"(limit)
      : "cc");
#else
  if (x > limit) {
    a = a_yes;
    b = b_yes;
  }
#endif
}

// The same for one value.
template <typename T>
TESSERA_ALWAYS_INLINE T select_above(std::uint64_t x, std::uint64_t limit,
                                     T yes, T no) {
  static_assert(sizeof(T) == 8, "one 64-bit register");
#if defined(__x86_64__)
  __asm__("cmp %[limit], %[x]\n\tcmova %[yes], %[no]"
          : [no] "+r"(no)
          : [yes] "r"(yes), [x] "r"(x), [limit] "re"(limit)
          : "cc");
  return no;
#else
  return x > limit ? yes : no;
#endif
}

// Encodes with four stores of fixed widths that together cover each size
// L = 1..9 exactly: the header byte at offset 0, two bytes ending at L once
// L >= 2, four bytes ending at L once L >= 4, and four bytes at offset 1 once
// L >= 5 (for L = 9 the last two meet, at offsets 1..4 and 5..8). A store
// whose width does not fit this L goes to a scratch area on this function's
// own stack instead, its address chosen by a conditional move, so that no
// size takes a jump. The stores ending at L take their bytes from the
// payload alone, which leaves offset 0 wrong for some sizes; the header byte
// is stored last and mends it, so nothing but final bytes of the encoding is
// left in the buffer, and nothing is written past it.
TESSERA_ALWAYS_INLINE int write_kernel(char **dest, int *left, long i) {
  char *const p = *dest;
  const int room = *left;

  const auto bits = static_cast<std::uint64_t>(i);
  // All ones for a negative value: the payload is then its complement, and
  // the header base 8 lower.
  const auto sign = static_cast<std::uint64_t>(i >> 63);
  const std::uint64_t payload = bits ^ sign;
  // The size of a multi-byte encoding, from a bit scan of the payload rather
  // than by shifting until zero. The `| 1` only keeps the scan defined for a
  // payload of 0, a one-byte value whose count is discarded.
  const std::uint64_t multi_size =
      (79 - static_cast<std::uint64_t>(__builtin_clzll(payload | 1))) >> 3;
  const std::uint64_t multi_header = kPositiveBase + 1 + 8 * sign - multi_size;
  // Above 239 outside -112..127.
  std::uint64_t size = 1;
  std::uint64_t header = bits;
  select_above(bits + 112, 239, size, multi_size, header, multi_header);

  if (room < static_cast<int>(size)) {
    // The header byte is stored before the payload is found not to fit, so a
    // failed write leaves it at the cursor; callers may observe it.
    if (room > 0) *p = static_cast<char>(header);
    return -1;
  }
  // Aligned, so that no store to it crosses a cache line: the stores that
  // land here cover scratch[0..5] and scratch[9..12].
  alignas(16) std::array<char, 16> scratch;
  char *const two = select_above(size, 1, p, scratch.data() + 3);
  store(two + size - 2, __builtin_bswap16(static_cast<std::uint16_t>(payload)));
  char *const four = select_above(size, 3, p, scratch.data() + 3);
  store(four + size - 4,
        __builtin_bswap32(static_cast<std::uint32_t>(payload)));
  // The payload's first four bytes, after the header; with L < 5 the count
  // is negative, taken mod 64 as the processor takes it, and the store goes
  // to the scratch area.
  char *const five = select_above(size, 4, p, scratch.data() + 8);
  store(five + 1, __builtin_bswap32(static_cast<std::uint32_t>(
                      payload >> ((8 * size - 40) & 63))));
  *p = static_cast<char>(header);
  *dest = p + size;
  *left = room - static_cast<int>(size);
  return 0;
}

// Reads n (1..8) bytes at p as a big-endian number when fewer than eight
// bytes may be read there.
TESSERA_ALWAYS_INLINE std::uint64_t load_short(const char *p, int n) {
  if (n >= 4) {
    // Two overlapping 4-byte loads, both within the n bytes. The bytes they
    // share land on the same bit positions, so OR-ing them is exact.
    const std::uint64_t high = __builtin_bswap32(load<std::uint32_t>(p));
    const std::uint64_t low = __builtin_bswap32(load<std::uint32_t>(p + n - 4));
    return (high << (8 * (n - 4))) | low;
  }
  std::uint64_t v = 0;
  for (int k = 0; k < n; ++k) {
    v = (v << 8) | static_cast<unsigned char>(p[k]);
  }
  return v;
}

// read_kernel within kMaxSize bytes of the end of the input, where the
// count is checked before each load. Out of line: it is rare in a long
// input, and inlined it would take registers from the common path.
__attribute__((noinline)) inline int read_near_end(char **src, int *left,
                                                   long *i) noexcept {
  char *const p = *src;
  const int avail = *left;
  if (avail <= 0) return -1;  // not even the header may be read

  const int first = static_cast<std::int8_t>(*p);
  if (first >= kPositiveBase) {
    *i = first;
    *src = p + 1;
    *left = avail - 1;
    return 0;
  }
  const bool negative = first < kNegativeBase;
  const int n = (negative ? kNegativeBase : kPositiveBase) - first;
  const int remaining = avail - 1;
  if (n > remaining) return -1;
  const std::uint64_t raw = load_short(p + 1, n);
  *i = static_cast<long>(negative ? ~raw : raw);
  *src = p + 1 + n;
  *left = remaining - n;
  return 0;
}

// With kMaxSize bytes readable, the size and the value come from arithmetic
// on the header and one 8-byte load of the bytes after it, not from jumps on
// the size. The next value's place is the head of the chain that runs from
// one call to the next (its header is read from it), so it is found in as
// few steps after the header as there can be: the header's low bits, one
// add, one conditional move.
TESSERA_ALWAYS_INLINE int read_kernel(char **src, int *left, long *i) {
  char *const p = *src;
  const int avail = *left;
  if (__builtin_expect(avail < kMaxSize, 0)) return read_near_end(src, left, i);

  const int first = static_cast<std::int8_t>(*p);
  // `offset` is above 239 for a multi-byte header, as in the writer. The
  // headers -113..-120 and -121..-128 count 1..8 payload bytes in their low
  // three bits, complemented (`more` is that count less one); bit 3 is clear
  // in the negative class.
  const auto offset = static_cast<std::uint64_t>(first + 112L);
  const long more = ~first & 7;
  char *const next = select_above(offset, 239, p + 2 + more, p + 1);
  // For a one-byte value the count is meaningless and the load discarded.
  const std::uint64_t raw =
      __builtin_bswap64(load<std::uint64_t>(p + 1)) >> ((56 - 8 * more) & 63);
  const std::uint64_t payload = (first & 8) == 0 ? ~raw : raw;
  *i = select_above(offset, 239, static_cast<long>(payload),
                    static_cast<long>(first));
  *src = next;
  *left = avail - static_cast<int>(next - p);
  return 0;
}

// One value of write_run's fast path at p, which kMaxSize bytes may be
// written at; returns the place after its encoding.
TESSERA_ALWAYS_INLINE char *write_unchecked(char *p, long value) {
  const auto bits = static_cast<std::uint64_t>(value);
  const auto sign = static_cast<std::uint64_t>(value >> 63);
  const std::uint64_t payload = bits ^ sign;
  const auto zeros = static_cast<std::uint64_t>(__builtin_clzll(payload | 1));
  const std::uint64_t multi_size = (79 - zeros) >> 3;
  const std::uint64_t multi_header = kPositiveBase + 1 + 8 * sign - multi_size;
  std::uint64_t size = 1;
  std::uint64_t header = bits;
  select_above(bits + 112, 239, size, multi_size, header, multi_header);
  // The payload's bytes first, most significant first: shifted left by its
  // whole zero bytes, 72 - 8 * multi_size, taken from the bit scan rather
  // than from the chosen size. For a one-byte value they are not part of
  // the encoding, and stored over later.
  store(p + 1, __builtin_bswap64(payload << (zeros & 56)));
  *p = static_cast<char>(header);
  return p + size;
}

// A run of write_kernel's encodings on a cursor and a count kept in
// registers, stopping at the first value that does not fit: the bulk
// writer's contract (tessera_write_vlongs). While eight more values follow
// and they and this one fit whatever their sizes (kAhead values of nine
// bytes), each value is stored with two stores instead of write_kernel's
// four (write_unchecked): the header byte, and eight bytes after it that
// begin with the payload. Those eight may run past the encoding, but only
// into bytes that the next eight values, each at least one byte and all sure
// to fit, store over again; so the buffer ends with the same bytes as from
// write_kernel, and none past the last encoding, where the one-value loop
// stores nothing. Where kBlock values and the eight after them are sure to
// fit, the count and the room are looked at once for the kBlock values. The
// last values, and those near the end of the room, go through write_kernel
// itself, which also stores a failed value's header byte.
TESSERA_ALWAYS_INLINE std::size_t write_run(char **dest, int *left,
                                            const long *values,
                                            std::size_t count) {
  constexpr std::size_t kAhead = 9;  // this value and the eight after it
  // Values written between two looks at the count and the room.
  constexpr std::size_t kBlock = 8;
  char *p = *dest;
  int room = *left;
  std::size_t n = 0;
  while (count - n >= kBlock + kAhead - 1 &&
         room >= static_cast<int>(kBlock + kAhead - 1) * kMaxSize) {
    char *const start = p;
    for (std::size_t k = 0; k < kBlock; ++k) {
      p = write_unchecked(p, values[n + k]);
    }
    room -= static_cast<int>(p - start);
    n += kBlock;
  }
  while (n + kAhead <= count && room >= static_cast<int>(kAhead) * kMaxSize) {
    char *const start = p;
    p = write_unchecked(p, values[n]);
    room -= static_cast<int>(p - start);
    ++n;
  }
  while (n < count && write_kernel(&p, &room, values[n]) == 0) ++n;
  *dest = p;
  *left = room;
  return n;
}

// One value of a run with at least kMaxSize bytes readable at p: read_kernel
// without the count, which the caller keeps for a whole block of values.
// Returns the place after the value; the chain from one value to the next
// is the header's load, its low bits, one add and one conditional move.
TESSERA_ALWAYS_INLINE char *read_unchecked(char *p, long *value) {
  const long first = static_cast<std::int8_t>(*p);
  const auto offset = static_cast<std::uint64_t>(first + 112);
  char *const next = select_above(offset, 239, p + 2 + (~first & 7), p + 1);
  // 56 - 8 * (payload size less one) is 8 * (header & 7), mod 64.
  const std::uint64_t raw = __builtin_bswap64(load<std::uint64_t>(p + 1)) >>
                            ((8 * static_cast<std::uint64_t>(first)) & 63);
  const std::uint64_t payload = (first & 8) == 0 ? ~raw : raw;
  *value = select_above(offset, 239, static_cast<long>(payload), first);
  return next;
}

// The same for read_kernel: values[n] is stored only by a read that
// succeeds.
//
// Eight bytes none of which is a multi-byte header (0x80..0x8F) are eight
// one-byte values, taken at once: a run of small values does not wait on the
// chain from one header to the next. Where they are not, the next kBlock
// values are read without a look at the count, if kBlock values of nine
// bytes could be read, and one at a time through read_kernel near the end.
// `step` is read_unchecked or a kernel's version of it.
template <char *(*step)(char *, long *)>
TESSERA_ALWAYS_INLINE std::size_t read_run(char **src, int *left, long *values,
                                           std::size_t count) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  constexpr std::size_t kBlock = 4;
  char *p = *src;
  int avail = *left;
  std::size_t n = 0;
  while (n < count) {
    if (avail >= 8 && count - n >= 8) {
      const auto bytes = load<std::uint64_t>(p);
      // Zero exactly in the bytes whose high half is 8: the headers.
      const std::uint64_t marked = (bytes & (0xF0 * kOnes)) ^ kHigh;
      if (((marked - kOnes) & ~marked & kHigh) == 0) {
        for (int k = 0; k < 8; ++k) {
          values[n + k] = static_cast<std::int8_t>(bytes >> (8 * k));
        }
        p += 8;
        avail -= 8;
        n += 8;
        continue;
      }
    }
    if (count - n >= kBlock && avail >= static_cast<int>(kBlock) * kMaxSize) {
      char *const start = p;
      for (std::size_t k = 0; k < kBlock; ++k) {
        p = step(p, &values[n + k]);
      }
      avail -= static_cast<int>(p - start);
      n += kBlock;
      continue;
    }
    if (read_kernel(&p, &avail, &values[n]) != 0) break;
    ++n;
  }
  *src = p;
  *left = avail;
  return n;
}

// The scratch area takes only stores of fixed widths at fixed offsets, never
// one at an offset drawn from the data, so a stack guard could not catch
// anything there; it would only add a load, a store and a compare to each
// call.
#define TESSERA_VLONG_WRITER __attribute__((no_stack_protector))

}  // namespace tessera::vlong

#endif  // TESSERA_SRC_VLONG_FORMAT_H_
