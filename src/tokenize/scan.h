// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The scan every kernel shares: the loop over the text, the mask of its
// tail, the count of the fields ahead, and the ending of fields at the bits
// of a mask.
//
// A kernel classifies 64 bytes at a time: `mask64(p)` reads exactly p[0..63]
// and returns a word whose bit i is set when p[i] is a delimiter; `clear(p)`
// reads exactly p[0..kClearBytes-1] and tells whether none of them is one,
// which is how long runs without a delimiter are crossed. Everything above
// them (walking the bits, counting the fields ahead, building the strings)
// is here, so a kernel for another instruction set is a class with those
// two methods, a constructor from a DelimiterSet that builds the form of the
// set it reads, a static `fits(set)` that tells whether it classifies a set
// exactly, and a name `kName` for the tests and the benchmarks.
//
// Contract: split_with reads no byte outside the text, ends a field at
// every delimiter the kernel marks and nowhere else, and gives the fields
// to the FieldCollector in order. The templates are always inlined into the
// entry point, which carries the kernel's target attribute; kMoves32 is its
// path's (kernels.h), whether the instruction set moves 32 bytes at once.

#ifndef TESSERA_SRC_TOKENIZE_SCAN_H_
#define TESSERA_SRC_TOKENIZE_SCAN_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tokenize/bits.h"
#include "tokenize/delimiter_set.h"
#include "tokenize/empty_fields.h"
#include "tokenize/fields.h"
#include "tokenize/views.h"

namespace tessera::tokenize_internal {

// The span a kernel's `clear(p)` tests at once: long delimiter-free runs are
// crossed this many bytes a step, with one test of the classifications taken
// together instead of a mask per 64 bytes.
constexpr std::size_t kClearBytes = 256;

// The sets and the name of a kernel that compares with each of kSize (1 to
// 4) delimiters, on any instruction set.
template <int kSize>
struct CompareSets {
  static constexpr std::array<const char *, 4> kNames = {
      "compare1", "compare2", "compare3", "compare4"};
  static constexpr const char *kName = kNames[kSize - 1];
  static bool fits(const DelimiterSet &set) {
    return set.distinct_count == kSize;
  }
};

// The sets of a kernel that classifies any set: the last of each list.
struct AnySet {
  static bool fits(const DelimiterSet & /*set*/) { return true; }
};

// The mask of the bytes [p, end), 1 to 63 of them, at the end of the text
// that starts at `text`. A text of 64 bytes or more gives them by the mask of
// its last 64 bytes, shifted; a shorter one is copied into a block of zeros,
// so that the kernel reads nothing outside the text, and the bits past its
// end are cleared.
template <class Kernel>
TESSERA_ALWAYS_INLINE std::uint64_t tail_mask64(const Kernel &kernel,
                                                const char *text, const char *p,
                                                const char *end) {
  const auto n = static_cast<unsigned>(end - p);
  if (end - text >= 64) return kernel.mask64(end - 64) >> (64U - n);
  alignas(64) std::array<char, 64> block;
  clear_bytes<64>(block.data());
  std::memcpy(block.data(), p, n);
  return kernel.mask64(block.data()) & ((std::uint64_t{1} << n) - 1);
}

// The fields that [p, end) gives when a field starts at `p`, as
// EmptyFields(trim) keeps them: from its delimiters, and where empty fields
// are dropped the runs of bytes between them. `text` is where the text starts.
// Where only the delimiters are needed they are counted alone, one popcount a
// block.
template <class Kernel>
TESSERA_ALWAYS_INLINE FieldCount count_fields(const Kernel &kernel,
                                              const char *text, const char *p,
                                              const char *end, bool trim) {
  const EmptyFields empty(trim);
  std::size_t delimiters = 0;
  if (!empty.counts_non_empty()) {
    for (; end - p >= 64; p += 64) delimiters += popcount64(kernel.mask64(p));
    if (p != end) delimiters += popcount64(tail_mask64(kernel, text, p, end));
    return {empty.kept_fields(delimiters, 0), delimiters};
  }
  std::size_t starts = 0;
  std::uint64_t before = 1;  // whether the byte before p ends a field
  for (; end - p >= 64; p += 64) {
    const std::uint64_t mask = kernel.mask64(p);
    delimiters += popcount64(mask);
    starts += popcount64(~mask & (mask << 1U | before));
    before = mask >> 63U;
  }
  if (p != end) {
    const auto n = static_cast<unsigned>(end - p);
    const std::uint64_t mask = tail_mask64(kernel, text, p, end);
    delimiters += popcount64(mask);
    starts += popcount64(~mask & ((std::uint64_t{1} << n) - 1) &
                         (mask << 1U | before));
  }
  return {empty.kept_fields(delimiters, starts), delimiters};
}

// After a block at `p` without a delimiter, in a field that starts at
// `begin`: where the field has run through 128 bytes, the rest of it is
// crossed kClearBytes a step while no delimiter is in sight, and the step
// that holds one is left to be scanned 64 bytes at a time, up to
// `holds_delimiter`, which is moved to its end. A field that has only
// crossed this block is left alone: in lines of 65-127 bytes (a log) it
// ends in the next block, and the test of the next kClearBytes only failed.
// Gives the block from which the scan goes on, less 64.
template <class Kernel>
TESSERA_ALWAYS_INLINE const char *cross_run(const Kernel &kernel, const char *p,
                                            const char *end, const char *begin,
                                            const char *&holds_delimiter) {
  if (p + 64 < holds_delimiter || p - begin < 64) return p;
  while (static_cast<std::size_t>(end - p) >= 64 + kClearBytes) {
    if (!kernel.clear(p + 64)) {
      holds_delimiter = p + 64 + kClearBytes;
      break;
    }
    p += kClearBytes;
  }
  return p;
}

// Ends the fields of the rest of the block at `p`, the delimiter bits of
// `mask`, once a flush has made the collector direct(): once a call, so out
// of line, and one function for every kernel of the paths that move 16 bytes
// at once and one for those that move 32 (AVX2 and wider), rather than a
// copy of the direct building inlined into each kernel's split, some 11 KB
// each. The AVX2 paths' splits ran as fast without it in turns against the
// inlined copies (bench/results.md, "Tokenizer code size").
TESSERA_SHARED_OUT_OF_LINE inline void end_fields_direct(std::false_type,
                                                         FieldCollector &fields,
                                                         const char *p,
                                                         std::uint64_t mask) {
  fields.template build_fields<false>(p, mask);
}
#if defined(__x86_64__)
__attribute__((target("avx2,bmi"))) TESSERA_SHARED_OUT_OF_LINE inline void
end_fields_direct(std::true_type, FieldCollector &fields, const char *p,
                  std::uint64_t mask) {
  fields.template build_fields<true>(p, mask);
}
#endif

// Ends a field at each delimiter bit of `mask`, for the block at `p`, and
// flushes each batch that fills, counting the rest of the text first when the
// batch was dense.
template <bool kMoves32, class Kernel>
TESSERA_ALWAYS_INLINE void end_fields(const Kernel &kernel, const char *text,
                                      const char *p, std::uint64_t mask,
                                      FieldCollector &fields) {
  // Entered only while the collector is not direct(): split_with hands the
  // rest of the text to the direct scans as soon as it is.
  FieldCollector::Cursor cursor = fields.cursor();
  while (mask != 0) {
    const char *at = p + __builtin_ctzll(mask);
    mask &= mask - 1;
    if (fields.end_field(cursor, at)) {
      fields.set_cursor(cursor);
      if (fields.wants_count(at)) {
        fields.reserve_exactly(count_fields(kernel, text, fields.field_begin(),
                                            fields.text_end(), fields.trim()));
      }
      fields.flush();
      if (fields.direct()) {
        end_fields_direct(std::integral_constant<bool, kMoves32>(), fields, p,
                          mask);
        return;
      }
      cursor = fields.cursor();
    }
  }
  fields.set_cursor(cursor);
}

// From `p` to the end of the text `text`, once the result is reserved for
// every field left: each field's string is built as its delimiter is found,
// in a loop that keeps the collector's state in registers and no longer asks
// at every block whether a batch is pending. `holds_delimiter` is as in
// split_with.
template <bool kMoves32, bool kTrim, class Kernel>
TESSERA_ALWAYS_INLINE void split_direct(const Kernel &kernel, const char *text,
                                        const char *p, const char *end,
                                        const char *holds_delimiter,
                                        FieldCollector &collector) {
  FieldCollector::Direct<kMoves32> fields(collector);
  for (; end - p >= 64; p += 64) {
    const std::uint64_t mask = kernel.mask64(p);
    if (mask != 0) {
      fields.template end_fields<kTrim>(p, mask);
      continue;
    }
    p = cross_run(kernel, p, end, fields.field_begin(), holds_delimiter);
  }
  if (p != end) {
    fields.template end_fields<kTrim>(p, tail_mask64(kernel, text, p, end));
  }
  fields.finish();
}

// Ahead of split_direct, for fields of 48-128 bytes on average (the lines
// of a log, the records of a database): each field's end is looked for in
// the 128 bytes from its start, which reads most bytes twice. Blocks of 64
// bytes at such lengths hold one field or two, or none, as the lengths
// fall, and the branches on them went wrong at a large share of fields;
// here the one branch a field takes is on a field of 128 bytes or more.
// Splits while 128 bytes remain from the current field's start and gives
// where split_direct goes on: every delimiter before it has ended its
// field. It leaves the rest to the caller's split_direct rather than
// inlining one of its own, which doubled the compile time of the paths.
template <bool kMoves32, bool kTrim, class Kernel>
TESSERA_ALWAYS_INLINE const char *split_direct_windows(
    const Kernel &kernel, const char *p, const char *end,
    const char *&holds_delimiter, FieldCollector &collector) {
  FieldCollector::Direct<kMoves32> fields(collector);
  // The current field starts at `begin`; its delimiter, if any, is at p or
  // after it.
  const char *begin = fields.field_begin();
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63U;
  while (end - begin >= 128) {
    const std::uint64_t first = kernel.mask64(begin);
    const std::uint64_t second = kernel.mask64(begin + 64);
    if ((first | second) != 0) {
      // The offset of the first delimiter in the 128 bytes, without a
      // branch on the half it is in: with none in the first, the bit
      // planted at 63 and one more make 64.
      std::size_t in_second = 0 - static_cast<std::size_t>(first == 0);
      asm("" : "+r"(in_second));
      const char *const at =
          begin + __builtin_ctzll(first | kTop) +
          (in_second &
           (static_cast<std::size_t>(__builtin_ctzll(second | kTop)) + 1));
      if (at != begin) {
        fields.add(begin, at);
      } else if (EmptyFields(kTrim).kept(0) != 0) {
        fields.add_any(begin, at);
      }
      begin = at + 1;
      p = begin;
      continue;
    }
    // A field of 128 bytes or more, crossed as split_direct does.
    std::uint64_t mask = 0;
    for (p = begin + 128; end - p >= 64; p += 64) {
      mask = kernel.mask64(p);
      if (mask != 0) break;
      p = cross_run(kernel, p, end, begin, holds_delimiter);
    }
    if (mask == 0) break;
    // Only this field is ended here, by the first delimiter of the block;
    // the next one starts a window again.
    const char *const at = p + __builtin_ctzll(mask);
    fields.add(begin, at);
    begin = at + 1;
    p = begin;
  }
  fields.finish(begin);
  return p;
}

// The index of the lowest set bit of `x`, 64 when there is none.
TESSERA_ALWAYS_INLINE unsigned first_bit(std::uint64_t x) {
  return x == 0 ? 64U : static_cast<unsigned>(__builtin_ctzll(x));
}

// As split_direct, with `trim`, for a text whose empty fields are many
// (FieldCollector::skips_empty): each block gives the bytes that start a
// field and the delimiters that end one, so that empty fields are never met.
// In an indented text (a tab before most lines) or in prose (a space after
// each comma) whether the next field is empty follows the indentation or
// the punctuation, which a branch predicted badly. Where they are few, the
// second walk of bits costs more than it saves (5% on a word list).
template <bool kMoves32, class Kernel>
TESSERA_ALWAYS_INLINE void split_direct_trim(const Kernel &kernel,
                                             const char *text, const char *p,
                                             const char *end,
                                             const char *holds_delimiter,
                                             FieldCollector &collector) {
  FieldCollector::Direct<kMoves32> fields(collector);
  // The start of the field open at p, if any: one is open when the byte
  // before p is not a delimiter, `before` being whether it is.
  const char *begin = fields.field_begin();
  std::uint64_t before = begin == p ? 1 : 0;
  // Ends the fields of the `limit` (1 to 64) bytes at `at`, whose delimiters
  // are the bits of `mask`: a field starts only within them, and one that
  // would start past them starts at their end.
  const auto step = [&](const char *at, std::uint64_t mask, unsigned limit)
      __attribute__((always_inline)) {
    const auto start = [&](std::uint64_t starts)
        __attribute__((always_inline)) {
      return at + std::min(first_bit(starts), limit);
    };
    const std::uint64_t after_delimiter = mask << 1U | before;
    std::uint64_t starts =
        ~mask & after_delimiter & (~std::uint64_t{0} >> (64U - limit));
    std::uint64_t ends = mask & ~after_delimiter;
    // No field open at `at`: the first to start in the block is the current
    // one. Without a branch: whether one is open follows the lengths.
    const char *const first = start(starts);
    begin = before != 0 ? first : begin;
    starts &= before != 0 ? starts - 1 : ~std::uint64_t{0};
    before = mask >> 63U;
    while (ends != 0) {
      fields.add(begin, at + __builtin_ctzll(ends));
      ends &= ends - 1;
      begin = start(starts);
      starts &= starts - 1;
    }
  };
  for (; end - p >= 64; p += 64) {
    const std::uint64_t mask = kernel.mask64(p);
    step(p, mask, 64);
    if (mask != 0) continue;
    p = cross_run(kernel, p, end, begin, holds_delimiter);
  }
  if (p != end) {
    step(p, tail_mask64(kernel, text, p, end), static_cast<unsigned>(end - p));
  }
  // Where no field is open, `begin` is past the last delimiter: at the end.
  fields.finish(begin);
}

// Splits `src` at the delimiters `kernel` finds and appends the fields to
// `out`, which is empty.
template <bool kMoves32, class Kernel>
TESSERA_ALWAYS_INLINE void split_with(const Kernel &kernel,
                                      const std::string &src, bool trim,
                                      const std::string &null_subst,
                                      std::vector<std::string> *out) {
  FieldCollector fields(src, trim, null_subst, out);
  const char *const text = src.data();
  const char *const end = text + src.size();
  const char *p = text;
  // The end of the last step found to hold a delimiter: up to there the
  // text is scanned 64 bytes at a time, not tested again step by step.
  const char *holds_delimiter = p;
  // The tail, under 64 bytes, is the last block of the loop rather than a
  // block of its own after it: ending fields and counting the rest is then
  // compiled once a kernel, not twice.
  for (;;) {
    std::uint64_t mask;
    const char *next = p + 64;
    if (end - p >= 64) {
      mask = kernel.mask64(p);
    } else if (p != end) {
      mask = tail_mask64(kernel, text, p, end);
      next = end;
    } else {
      break;
    }
    if (mask != 0) {
      end_fields<kMoves32>(kernel, text, p, mask, fields);
      if (fields.direct()) {
        if (fields.skips_empty()) {
          split_direct_trim<kMoves32>(kernel, text, next, end, holds_delimiter,
                                      fields);
        } else {
          const char *from = next;
          if (fields.around_64()) {
            from = EmptyFields(fields.trim()).dropped()
                       ? split_direct_windows<kMoves32, true>(
                             kernel, from, end, holds_delimiter, fields)
                       : split_direct_windows<kMoves32, false>(
                             kernel, from, end, holds_delimiter, fields);
          }
          // Kept empty fields first: with the other order GCC placed the
          // blocks of this loop so that the word list at \n, kept, ran at
          // 0.89-0.91 of this speed with the same instructions.
          if (!EmptyFields(fields.trim()).dropped()) {
            split_direct<kMoves32, false>(kernel, text, from, end,
                                          holds_delimiter, fields);
          } else {
            split_direct<kMoves32, true>(kernel, text, from, end,
                                         holds_delimiter, fields);
          }
        }
        fields.finish();
        return;
      }
    } else if (next != end) {
      next =
          cross_run(kernel, p, end, fields.field_begin(), holds_delimiter) + 64;
    }
    p = next;
  }
  fields.finish();
}

// The fields of the rest of the text from `p`, as count_fields gives them,
// by its loop for dropped empty fields alone, which counts both the
// delimiters and the fields that are not empty.
template <class Kernel>
TESSERA_ALWAYS_INLINE FieldCount count_fields_lean(const Kernel &kernel,
                                                   const char *text,
                                                   const char *p,
                                                   const char *end, bool trim) {
  const FieldCount count = count_fields(kernel, text, p, end, true);
  return {EmptyFields(trim).kept_fields(count.delimiters, count.fields),
          count.delimiters};
}

// Ends the last field and builds the strings of the batch: out of line, so
// that each lean split shares the one copy.
__attribute__((noinline)) inline void finish_lean(FieldCollector &fields) {
  fields.finish();
}

// Builds the strings of the fields that end at the delimiter bits of `mask`,
// for the block at `p`, once the collector is direct(): out of line, one
// copy for every lean split, for the baseline. The call costs little next to
// the strings of a block.
__attribute__((noinline)) inline void build_fields_lean(FieldCollector &fields,
                                                        const char *p,
                                                        std::uint64_t mask) {
  fields.build_fields<false>(p, mask);
}

// As split_with, in a fraction of its code: one scan loop, and none of the
// scans specialised for dense, indented or line-length fields. The fields
// go to the batch until a dense text has been counted and reserved for, and
// from then on each block's strings are built as its delimiters are found,
// by build_fields_lean. What is built is built out of line, so a kernel's
// split holds its masks, its count and the batch's loop, each inlined once:
// the blocks and the tail take the same steps. For the paths of processors
// without AVX2: the bytes of split_with's specialisations are better spent
// on the paths that most processors take.
template <class Kernel>
TESSERA_ALWAYS_INLINE void split_lean(const Kernel &kernel,
                                      const std::string &src, bool trim,
                                      const std::string &null_subst,
                                      std::vector<std::string> *out) {
  FieldCollector fields(src, trim, null_subst, out);
  const char *const text = src.data();
  const char *const end = text + src.size();
  const char *holds_delimiter = text;
  for (const char *p = text; p != end; p += 64) {
    const bool whole = end - p >= 64;
    std::uint64_t mask = 0;
    if (whole) {
      mask = kernel.mask64(p);
      if (mask == 0) {
        p = cross_run(kernel, p, end, fields.field_begin(), holds_delimiter);
        continue;
      }
    } else {
      mask = tail_mask64(kernel, text, p, end);
    }
    if (!fields.direct()) {
      FieldCollector::Cursor cursor = fields.cursor();
      while (mask != 0) {
        const char *at = p + __builtin_ctzll(mask);
        mask &= mask - 1;
        if (fields.end_field(cursor, at)) {
          fields.set_cursor(cursor);
          if (fields.wants_count(at)) {
            fields.reserve_exactly(count_fields_lean(
                kernel, text, fields.field_begin(), end, fields.trim()));
          }
          fields.flush();
          // Reserved for the rest: the block's other fields are built.
          if (fields.direct()) break;
          cursor = fields.cursor();
        }
      }
      if (!fields.direct()) fields.set_cursor(cursor);
    }
    if (mask != 0) build_fields_lean(fields, p, mask);
    if (!whole) break;
  }
  finish_lean(fields);
}

// Splits `src` at the delimiters `kernel` finds into views in `fields`,
// which is empty, a chunk of kViewChunkBlocks blocks at a time: the
// kernel's masks of the chunk are kept, and append_views counts, grows the
// vector and writes the chunk's views from them, so the text is read once.
template <bool kMoves32, class Kernel>
TESSERA_ALWAYS_INLINE void split_views_with(
    const Kernel &kernel, std::string_view src, bool trim,
    std::string_view null_subst, std::vector<std::string_view> *fields) {
  const char *const text = src.data();
  const char *const end = text + src.size();
  ViewChunks chunks(text, trim, null_subst, *fields);
  alignas(64) std::array<std::uint64_t, kViewChunkBlocks> masks;
  const char *p = text;
  for (;;) {
    const char *const chunk = p;
    std::size_t blocks = 0;
    for (; blocks < kViewChunkBlocks && end - p >= 64; ++blocks, p += 64) {
      masks[blocks] = kernel.mask64(p);
    }
    // Fewer whole blocks than a chunk: the text ends in this one.
    const bool last = blocks < kViewChunkBlocks;
    const bool tail = last && p != end;
    if (tail) masks[blocks++] = tail_mask64(kernel, text, p, end);
    append_views(std::integral_constant<bool, kMoves32>(), chunks, chunk,
                 masks.data(), blocks, tail);
    if (last) break;
  }
  finish_views(chunks, end);
}

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_SCAN_H_
