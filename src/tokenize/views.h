// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The fields as views: what split_views returns. A view is a pointer and a
// length, so building one costs two stores and no allocation. A long text
// is taken a chunk at a time (kViewChunkBytes): the kernel's masks of the
// chunk are made once and kept, their bits give the fields the chunk ends,
// the vector grows by that many, and the same masks are walked to write
// them while the chunk and the new views are still in the first-level
// cache. The text is read from memory once and each view written once.
//
// Contract: a ViewWriter over room for exactly the fields that end in the
// blocks it is given writes them in order, each a view into the text or,
// for an empty field kept, the substitute's view; with `trim` empty fields
// are dropped. It writes nothing past the room it is given.

#ifndef TESSERA_SRC_TOKENIZE_VIEWS_H_
#define TESSERA_SRC_TOKENIZE_VIEWS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/attributes.h"
#include "tokenize/bits.h"
#include "tokenize/empty_fields.h"

namespace tessera::tokenize_internal {

class ViewWriter {
 public:
  // Writes the fields of the text that starts at `text` into the `count`
  // views from `out` on; with `trim`, the empty fields met once they are
  // written go to `spare`. The spare slot is the caller's: one of the
  // writer's own would take its address, and the compiler then kept all of
  // the writer's state in memory.
  ViewWriter(std::string_view *out, std::size_t count, const char *text,
             bool trim, std::string_view null_subst, std::string_view *spare)
      : out_(out),
        stop_(out + count),
        spare_(spare),
        begin_(text),
        trim_(trim),
        null_subst_(null_subst) {}

  // Goes on into the `count` views from `out` on, with the field that is
  // open.
  TESSERA_ALWAYS_INLINE void resume(std::string_view *out, std::size_t count,
                                    std::string_view *spare) {
    out_ = out;
    stop_ = out + count;
    spare_ = spare;
  }

  // Ends a field at each delimiter bit of `mask`, for the bytes at `p`.
  TESSERA_ALWAYS_INLINE void end_fields(const char *p, std::uint64_t mask) {
    // Whether empty fields are kept is EmptyFields::dropped(), tested on the
    // flag here: asked of EmptyFields, GCC laid out the views' splits
    // otherwise.
    if (!trim_ && mask != 0 && (mask & mask << 1U) == 0 &&
        p + __builtin_ctzll(mask) != begin_) {
      // No empty field ends in this block (none does in a word list or a
      // log): each field is one view, and the one branch a field takes is
      // always predicted. With `trim` the test itself went wrong on prose,
      // where the blocks with an empty field and those without alternate.
      for (; mask != 0; mask &= mask - 1) {
        const char *const at = p + __builtin_ctzll(mask);
        *out_++ =
            std::string_view(begin_, static_cast<std::size_t>(at - begin_));
        begin_ = at + 1;
      }
      return;
    }
    for (; mask != 0; mask &= mask - 1) {
      const char *const at = p + __builtin_ctzll(mask);
      add(at);
      begin_ = at + 1;
    }
  }

  // As end_fields, for a block of 64 bytes that lies within the text. Where
  // none of its fields is empty and kLanes views are left to write, kLanes
  // are written whatever the block's count, with no branch on it: the count
  // of fields in a block follows the text, and the loop over them went
  // wrong at its end in most blocks. The views past the count are written
  // into slots that the next fields overwrite (there are kLanes left), from
  // a delimiter planted at the block's last byte.
  template <int kLanes>
  TESSERA_ALWAYS_INLINE void end_block_fields(const char *p,
                                              std::uint64_t mask) {
    // An empty field ends in the block: at a delimiter after one, or at its
    // first byte where the field starts there.
    const std::uint64_t after_start = begin_ == p ? 1 : 0;
    if (trim_ || (mask & (mask << 1U | after_start)) != 0 ||
        stop_ - out_ < kLanes) {
      end_fields(p, mask);
      return;
    }
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63U;
    std::uint64_t rest = mask;
    const char *begin = begin_;
#pragma GCC unroll 8
    for (int i = 0; i < kLanes; ++i) {
      const char *const at = p + __builtin_ctzll(rest | kTop);
      out_[i] = std::string_view(begin, static_cast<std::size_t>(at - begin));
      begin = at + 1;
      rest &= rest - 1;
    }
    if (rest == 0) {
      out_ += popcount64(mask);
      // After the last delimiter, if any: the planted one ends no field.
      const char *const after_last = p + 64 - __builtin_clzll(mask | 1U);
      begin_ = mask != 0 ? after_last : begin_;
      return;
    }
    // More than kLanes: the rest one by one.
    out_ += kLanes;
    begin_ = begin;
    for (; rest != 0; rest &= rest - 1) {
      const char *const at = p + __builtin_ctzll(rest);
      *out_++ = std::string_view(begin_, static_cast<std::size_t>(at - begin_));
      begin_ = at + 1;
    }
  }

  // Ends the last field at `end`, the end of the text.
  TESSERA_ALWAYS_INLINE void finish(const char *end) { add(end); }

  [[nodiscard]] const char *field_begin() const { return begin_; }

 private:
  // The field from the current start to `at`: itself, the substitute where
  // it is empty, or nothing where it is empty and `trim` drops it. Without a
  // branch on emptiness, which follows no pattern in prose: a dropped field
  // is written and not counted, into the next view or, once the views are
  // all written, into a spare one.
  TESSERA_ALWAYS_INLINE void add(const char *at) {
    const auto size = static_cast<std::size_t>(at - begin_);
    const std::size_t empty = EmptyFields::empty_mask(size);
    if (EmptyFields(trim_).dropped()) {
      std::string_view *const to = out_ < stop_ ? out_ : spare_;
      *to = std::string_view(begin_, size);
      // Counted as EmptyFields::kept counts a field, from its mask.
      out_ += 1 + empty;
      return;
    }
    // The bytes EmptyFields::take chooses, written out for the same reason
    // as the test in end_fields. The address is chosen as an integer, which
    // the compiler keeps as a select; both candidates are valid pointers.
    const auto from = reinterpret_cast<std::uintptr_t>(begin_);
    const auto subst = reinterpret_cast<std::uintptr_t>(null_subst_.data());
    // NOLINTBEGIN(performance-no-int-to-ptr)
    const auto *const data =
        reinterpret_cast<const char *>(from ^ ((from ^ subst) & empty));
    // NOLINTEND(performance-no-int-to-ptr)
    *out_++ = std::string_view(data, size | (null_subst_.size() & empty));
  }

  std::string_view *out_;
  std::string_view *stop_;
  std::string_view *spare_;
  const char *begin_;
  bool trim_;
  std::string_view null_subst_;
};

// The view that room_for_views fills with, in read-only data: assign reads
// its value through a reference, and a temporary's two stores on the stack
// made each of its 16-byte loads wait (a third of a line's call).
inline constexpr std::string_view kNoView;

// Room for exactly `n` views in the empty `fields`: its storage is reused
// when it holds them, and a failed allocation leaves it empty and valid.
// By assign rather than resize, whose append was slower: a line's call was
// 2-4% faster.
inline std::string_view *room_for_views(std::vector<std::string_view> &fields,
                                        std::size_t n) {
  fields.assign(n, kNoView);
  return fields.data();
}

// The bytes of text a long text's views are made from at once: 64 blocks,
// whose masks (512 bytes) stay on the stack, and the chunk's bytes and
// views in the first-level cache between the count and the walk. Taken at
// 1 KB and 16 KB, the word list ran slower than at 4 KB.
constexpr std::size_t kViewChunkBlocks = 64;
constexpr std::size_t kViewChunkBytes = 64 * kViewChunkBlocks;

// The fields a long text's chunks end, appended to `fields` as the chunks
// come.
struct ViewChunks {
  ViewChunks(const char *text, bool trim, std::string_view null_subst,
             std::vector<std::string_view> &out)
      : writer(nullptr, 0, text, trim, null_subst, nullptr),
        fields(out),
        null_subst(null_subst),
        trim(trim) {}

  ViewWriter writer;
  std::vector<std::string_view> &fields;
  const std::string_view null_subst;
  const bool trim;
  // Whether the byte before the chunk is a delimiter, or the chunk starts
  // the text: a delimiter right after it ends an empty field.
  std::uint64_t before = 1;
};

// Appends the views of the fields that end in the `blocks` blocks of 64
// bytes from `p`, whose delimiters are the bits of masks[0..blocks-1] (the
// last one's past the text cleared): the fields are counted from the masks,
// the vector grown by that many (geometrically beyond its capacity, as
// resize does, so a reused vector allocates nothing), and the same masks
// walked. Out of line, one copy for every kernel: once a chunk, the call
// costs nothing next to its fields. The copy for the paths that move 32
// bytes at once counts trailing zeros with BMI and bits with POPCNT, which
// their processors have: without it, counting a chunk's fields took a
// fifth of the walk's time on a text of long lines.
TESSERA_ALWAYS_INLINE void append_chunk_views(ViewChunks &chunks, const char *p,
                                              const std::uint64_t *masks,
                                              std::size_t blocks, bool tail) {
  std::size_t count = 0;
  if (!chunks.trim) {
    for (std::size_t i = 0; i < blocks; ++i) count += popcount64(masks[i]);
    if (count == 0) return;
  } else {
    // Only the delimiters that end a field that is not empty: those after a
    // byte that is not a delimiter.
    std::uint64_t before = chunks.before;
    for (std::size_t i = 0; i < blocks; ++i) {
      count += popcount64(masks[i] & ~(masks[i] << 1U | before));
      before = masks[i] >> 63U;
    }
    chunks.before = before;
  }
  const std::size_t size = chunks.fields.size();
  chunks.fields.resize(size + count);
  // The walk's state in a copy of its own, kept in registers: in `chunks`,
  // each view written might have changed it, and it went through memory.
  ViewWriter writer = chunks.writer;
  std::string_view spare;
  writer.resume(chunks.fields.data() + size, count, &spare);
  // The text's last block may be shorter than 64 bytes.
  const std::size_t whole = blocks - (tail ? 1 : 0);
  // Eight views a block where blocks hold more than three fields (a word
  // list, prose). Where they hold fewer (the lines of a log, records), the
  // loop over the bits: eight views at a field a block, or even two, took
  // the log at `\n` from 44 to 108 or 79 µs.
  if (count > 3 * blocks) {
    for (std::size_t i = 0; i < whole; ++i) {
      writer.end_block_fields<8>(p + 64 * i, masks[i]);
    }
  } else {
    for (std::size_t i = 0; i < whole; ++i) {
      writer.end_fields(p + 64 * i, masks[i]);
    }
  }
  if (tail) writer.end_fields(p + 64 * whole, masks[whole]);
  chunks.writer = writer;
}
TESSERA_SHARED_OUT_OF_LINE inline void append_views(
    std::false_type, ViewChunks &chunks, const char *p,
    const std::uint64_t *masks, std::size_t blocks, bool tail) {
  append_chunk_views(chunks, p, masks, blocks, tail);
}
#if defined(__x86_64__)
__attribute__((target("bmi,popcnt"))) TESSERA_SHARED_OUT_OF_LINE inline void
append_views(std::true_type, ViewChunks &chunks, const char *p,
             const std::uint64_t *masks, std::size_t blocks, bool tail) {
  append_chunk_views(chunks, p, masks, blocks, tail);
}
#endif

// Ends the last field of a long text at `end`: kept, or dropped as empty
// under `trim`.
TESSERA_SHARED_OUT_OF_LINE inline void finish_views(ViewChunks &chunks,
                                                    const char *end) {
  const char *const begin = chunks.writer.field_begin();
  if (begin != end) {
    chunks.fields.emplace_back(begin, static_cast<std::size_t>(end - begin));
  } else if (!chunks.trim) {
    chunks.fields.push_back(chunks.null_subst);
  }
}

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_VIEWS_H_
