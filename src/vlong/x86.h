// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The codec's kernel for x86-64 processors with LZCNT, BMI1, BMI2 and MOVBE:
// LZCNT for the byte count, BMI2 for shifts by a register (and BMI1, which
// every processor with BMI2 has, but an emulator may be told to lack, and
// then refuse SHRX), MOVBE to store and load the big-endian payload. Its
// functions are write_kernel and read_kernel (format.h) written out in those
// instructions, step for step; why, is said at each.

#ifndef TESSERA_SRC_VLONG_X86_H_
#define TESSERA_SRC_VLONG_X86_H_

#if defined(__x86_64__)

#include <array>
#include <cstddef>

#include "base/cpu.h"
#include "vlong/format.h"

namespace tessera::vlong {

#define TESSERA_VLONG_FAST_TARGET \
  __attribute__((target("lzcnt,bmi,bmi2,movbe")))

// The one-value functions start on a cache line: a call is some twenty
// instructions, and where the library's other code placed them, 16 bytes
// further took up to a tenth longer with the same instructions.
#define TESSERA_VLONG_ONE_VALUE __attribute__((aligned(64)))

// write_kernel's algorithm in the instructions of this set: written out
// because the compiler's version of it keeps more values than there are
// free registers and saves some on the stack, a store and a load each on
// every call, and puts the rare paths in the way of the common one. The
// compare that tells a one-byte value also places the two-byte store, and
// one compare with 4 places the four-byte store that ends at the size. One
// step differs: the store of four bytes at offset 1, which an encoding of
// one to five bytes sends to the scratch area, is jumped over for it. Such
// encodings are the common ones (all but a few file sizes, and nineteen in
// twenty values of the generated mix), so the jump is mostly predicted; it
// takes nothing from the chain through the cursor, which the size does not
// feed, and it saves a store and the four instructions that shift and place
// it, which on file sizes cost more than its mispredictions. A jump over
// both four-byte stores for encodings of three bytes at most won as much on
// file sizes, but mispredicted on one value in five of the mix.
TESSERA_VLONG_FAST_TARGET TESSERA_VLONG_WRITER
    TESSERA_VLONG_ONE_VALUE inline int
    write_fast(char **dest, int *left, long i) noexcept {
  alignas(16) std::array<char, 16> scratch;
  long header = i;
  long payload;
  long size;
  long p;
  long t;
  long u;
  long two;
  __asm__ volatile(
      "mov (%[dest]), %[p]\n\t"
      "mov %[header], %[payload]\n\t"
      "sar $63, %[payload]\n\t"  // the sign, all ones when negative
      "lea -111(,%[payload],8), %[u]\n\t"
      "xor %[header], %[payload]\n\t"
      // LZCNT counts 64 for a payload of 0, a one-byte value.
      "lzcnt %[payload], %[size]\n\t"
      "neg %[size]\n\t"
      "add $79, %[size]\n\t"
      "shr $3, %[size]\n\t"    // the size of a multi-byte encoding
      "sub %[size], %[u]\n\t"  // its header
      "lea 3+%[scratch], %[two]\n\t"
      "lea 112(%[header]), %[t]\n\t"
      "cmp $239, %[t]\n\t"  // above 239 outside -112..127
      "mov $1, %k[t]\n\t"
      "cmovbe %[t], %[size]\n\t"
      "cmova %[u], %[header]\n\t"
      "cmova %[p], %[two]\n\t"
      "cmp %k[size], (%[left])\n\t"
      "jl 3f\n\t"
      "movbe %w[payload], -2(%[two],%[size])\n\t"
      "lea 3+%[scratch], %[t]\n\t"
      "cmp $4, %k[size]\n\t"
      "cmovae %[p], %[t]\n\t"
      "movbe %k[payload], -4(%[t],%[size])\n\t"
      "cmp $5, %k[size]\n\t"
      "jbe 6f\n\t"
      // Six bytes or more: four more at offset 1.
      "lea -40(,%[size],8), %[two]\n\t"
      "shrx %[two], %[payload], %[two]\n\t"
      "movbe %k[two], 1(%[p])\n"
      "6:\n\t"
      "mov %b[header], (%[p])\n\t"
      "add %[size], %[p]\n\t"
      "mov %[p], (%[dest])\n\t"
      "sub %k[size], (%[left])\n\t"
      "xor %k[t], %k[t]\n\t"
      // Too little room, out of the way of the common case: the header byte
      // still goes to the cursor, if the count allows one byte.
      ".subsection 1\n"
      "3:\n\t"
      "cmpl $0, (%[left])\n\t"
      "jle 4f\n\t"
      "mov %b[header], (%[p])\n"
      "4:\n\t"
      "mov $-1, %k[t]\n\t"
      "jmp 5f\n\t"
      ".subsection 0\n"
      "5:"
      : [header] "+&r"(header), [payload] "=&r"(payload), [size] "=&r"(size),
        [p] "=&r"(p), [t] "=&r"(t), [u] "=&r"(u), [two] "=&r"(two),
        [scratch] "=m"(scratch)
      : [dest] "r"(dest), [left] "r"(left)
      : "cc", "memory");
  return static_cast<int>(t);
}
// read_kernel in the instructions of this set, for the same reason as
// write_fast; ANDN (BMI1) takes the header's low bits in one step. The
// next place is found and stored first, in three one-cycle steps after the
// header byte arrives (ANDN, an add, a conditional move): the next call's
// header is loaded from it, so those steps are the head of the chain that
// runs through a stream, and whatever else a call does runs beside it. A
// jump on the size would take them off the chain when predicted, but on
// file sizes, which mostly repeat their size, it mispredicted often enough
// to lose, and on a random mix of sizes it lost by half. The payload is
// shifted and complemented whatever the header; for a one-byte value that
// result is not used.
TESSERA_VLONG_FAST_TARGET TESSERA_VLONG_ONE_VALUE inline int read_fast(
    char **src, int *left, long *i) noexcept {
  char *const p = *src;
  const int count = *left;
  if (__builtin_expect(count < kMaxSize, 0)) return read_near_end(src, left, i);
  // Not negative here, so its 64 bits are those of the count.
  const long avail = count;
  long first;
  long raw;
  long next;
  long t;
  __asm__ volatile(
      "movsbq (%[p]), %[first]\n\t"
      "movbe 1(%[p]), %[raw]\n\t"
      "mov $7, %k[t]\n\t"
      "andn %k[t], %k[first], %k[t]\n\t"  // payload size less one
      // Past a multi-byte value. Not one LEA of three terms, which takes a
      // cycle more than an add on some processors: p + 2 is ready before
      // the header, and only the add waits for it.
      "lea 2(%[p]), %[next]\n\t"
      "add %[t], %[next]\n\t"
      "lea 1(%[p]), %[t]\n\t"    // past a one-byte value
      "cmp $-112, %[first]\n\t"  // below -112 for a multi-byte header
      "cmovge %[t], %[next]\n\t"
      "mov %[next], (%[src])\n\t"
      "lea (%[p],%[avail]), %[t]\n\t"
      "sub %[next], %[t]\n\t"  // the count less the size
      "mov %k[t], (%[left])\n\t"
      // 56 - 8 * (payload size less one) is 8 * (header & 7), mod 64.
      "lea (,%[first],8), %[t]\n\t"
      "shrx %[t], %[raw], %[raw]\n\t"
      "mov %[raw], %[t]\n\t"
      "not %[t]\n\t"
      "test $8, %b[first]\n\t"
      "cmovz %[t], %[raw]\n\t"  // complemented in the negative class
      "cmp $-112, %[first]\n\t"
      "cmovl %[raw], %[first]\n\t"
      "mov %[first], (%[i])"
      : [first] "=&r"(first), [raw] "=&r"(raw), [next] "=&r"(next), [t] "=&r"(t)
      : [p] "r"(p), [avail] "r"(avail), [i] "r"(i), [src] "r"(src),
        [left] "r"(left)
      : "cc", "memory");
  return 0;
}

// The bulk functions: the format's runs compiled for this set, where the
// compiler finds the byte count with LZCNT and shifts with SHRX, and keeps
// the cursor and the count in registers from one value to the next, which
// the one-value functions above cannot (they take them from memory).
// Out of line, as the AVX2 kernel's writer (avx2.h) jumps to it for short
// calls and for its last values.
TESSERA_VLONG_FAST_TARGET TESSERA_VLONG_WRITER
    __attribute__((noinline)) inline std::size_t
    write_many_fast(char **dest, int *left, const long *values,
                    std::size_t count) noexcept {
  return write_run(dest, left, values, count);
}

// read_unchecked in the instructions of this set: the compiler's version
// takes the header's low bits in two steps and adds three terms in one LEA,
// which costs a cycle more on some processors; here the chain from one
// header to the next is the header's load, ANDN, an add to p + 2 (ready
// before the header) and a conditional move, as in read_fast. It carries no
// target attribute, so that the generic read_run may inline it: the
// instructions are the assembler's, and only read_many_fast calls it.
TESSERA_ALWAYS_INLINE char *read_unchecked_fast(char *p, long *value) {
  long first;
  long raw;
  char *next;
  long t;
  __asm__(
      "movsbq (%[p]), %[first]\n\t"
      "movbe 1(%[p]), %[raw]\n\t"
      "mov $7, %k[t]\n\t"
      "andn %k[t], %k[first], %k[t]\n\t"  // payload size less one
      "lea 2(%[p]), %[next]\n\t"
      "add %[t], %[next]\n\t"
      "lea 1(%[p]), %[t]\n\t"
      "cmp $-112, %[first]\n\t"  // below -112 for a multi-byte header
      "cmovge %[t], %[next]\n\t"
      "lea (,%[first],8), %[t]\n\t"
      "shrx %[t], %[raw], %[raw]\n\t"
      "mov %[raw], %[t]\n\t"
      "not %[t]\n\t"
      "test $8, %b[first]\n\t"
      "cmovz %[t], %[raw]\n\t"  // complemented in the negative class
      "cmp $-112, %[first]\n\t"
      "cmovl %[raw], %[first]"
      : [first] "=&r"(first), [raw] "=&r"(raw), [next] "=&r"(next), [t] "=&r"(t)
      : [p] "r"(p),
        "m"(*reinterpret_cast<const std::array<char, kMaxSize> *>(p))
      : "cc");
  *value = first;
  return next;
}

// Out of line, as the window reader (ssse3.h) jumps to it for short calls.
TESSERA_VLONG_FAST_TARGET __attribute__((noinline)) inline std::size_t
read_many_fast(char **src, int *left, long *values,
               std::size_t count) noexcept {
  return read_run<read_unchecked_fast>(src, left, values, count);
}

struct Fast {
  static constexpr const char *kName = "fast";
  // For LZCNT a matter of correctness, not only of speed: see CpuFeatures.
  TESSERA_RESOLVER static bool runs(const CpuFeatures &f) {
    return f.lzcnt && f.bmi1 && f.bmi2 && f.movbe;
  }
  static constexpr WriteFn *write = write_fast;
  static constexpr ReadFn *read = read_fast;
  static constexpr WriteManyFn *write_many = write_many_fast;
  static constexpr ReadManyFn *read_many = read_many_fast;
};

}  // namespace tessera::vlong

#endif  // defined(__x86_64__)

#endif  // TESSERA_SRC_VLONG_X86_H_
