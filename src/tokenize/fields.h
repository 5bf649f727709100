// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The building of the result: the fields a scan ends are gathered in a batch
// and moved into the caller's vector as strings.
//
// Contract: the fields come out in order, each a copy of its bytes of the
// text or `null_subst` for an empty one (dropped with `trim`); capacity() of
// the result stays within twice its size whatever the text, and an
// allocation failure leaves the vector valid for its owner to destroy.

#ifndef TESSERA_SRC_TOKENIZE_FIELDS_H_
#define TESSERA_SRC_TOKENIZE_FIELDS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tokenize/bits.h"
#include "tokenize/empty_fields.h"
#include "tokenize/in_place.h"

namespace tessera::tokenize_internal {

// What a count of the rest of a text gives: its fields, and its delimiters.
struct FieldCount {
  std::size_t fields;
  std::size_t delimiters;
};

// Gathers the fields as (start, length) pairs in a small batch and moves a
// full batch into the result, so that the scan never runs far ahead of the
// copies. The memory reserved stays proportional to the fields found: a
// text whose fields turn out dense is counted once to the end and reserved
// exactly; otherwise the result grows to twice the fields found when they no
// longer fit, so that capacity() <= 2 * size() whatever the text, and no
// allocation is larger than that.
class FieldCollector {
 public:
  // 64 fields cost no more per field than 256, and their bytes are still in
  // the cache when they are copied.
  static constexpr std::size_t kBatch = 64;
  // Fields shorter than this on average are counted ahead: counting costs a
  // scan of the rest, little next to building many short strings, while
  // growing the result moves every string built so far.
  static constexpr std::size_t kDenseField = 128;
  // A batch is flushed early once its fields span this many bytes, so that
  // long fields are copied while the scan has just brought them into the
  // first-level cache.
  static constexpr std::size_t kBatchBytes = 8192;
  // Long fields are copied in pieces of at most this many bytes: glibc copies
  // 2112 bytes and more with `rep movsb` where the processor reports fast short
  // string moves, and on AMD Zen 3 that is slower than the vector loop that
  // shorter copies take.
  static constexpr std::size_t kPiece = 2048;
  // Fields of more than this many pieces are copied whole: a field of 16 MiB
  // took a quarter longer in pieces than in one copy.
  static constexpr std::size_t kPieces = 8;

  FieldCollector(const std::string &src, bool trim,
                 const std::string &null_subst, std::vector<std::string> *out)
      : text_end_(src.data() + src.size()),
        trim_(trim),
        null_subst_(null_subst),
        out_(out),
        field_begin_(src.data()),
        batch_begin_(src.data()) {
    if (null_subst.size() <= kLocalCapacity) {
      copy_below_16(subst_bytes_.data(), null_subst.data(), null_subst.size());
    }
  }

  // Where the current field starts and how many fields the batch holds:
  // kept in registers by the scan while it ends the fields of a block, and
  // in the collector between blocks. As members alone they went through
  // memory at every field, each field waiting on the store of the last.
  struct Cursor {
    const char *field_begin;
    std::size_t count;
  };
  [[nodiscard]] TESSERA_ALWAYS_INLINE Cursor cursor() const {
    return {field_begin_, count_};
  }
  TESSERA_ALWAYS_INLINE void set_cursor(Cursor c) {
    field_begin_ = c.field_begin;
    count_ = c.count;
  }

  // Ends the current field at the delimiter `at`; true when the batch is
  // full and must be flushed (after set_cursor) before the next field ends.
  // The field is written in any case and counted only when it is kept:
  // whether a field is empty follows no pattern in prose, and a branch on it
  // was mispredicted at a large share of fields.
  TESSERA_ALWAYS_INLINE bool end_field(Cursor &c, const char *at) {
    pending_[c.count].begin = c.field_begin;
    pending_[c.count].size = static_cast<std::size_t>(at - c.field_begin);
    c.count +=
        EmptyFields(trim_).kept(static_cast<std::size_t>(at - c.field_begin));
    c.field_begin = at + 1;
    return c.count == kBatch ||
           static_cast<std::size_t>(at - batch_begin_) >= kBatchBytes;
  }

  // Whether the result is reserved for every field the text still holds:
  // from then on a field's string is built as soon as the field ends.
  [[nodiscard]] bool direct() const { return counted_ && count_ == 0; }

  // What building each field reads, in registers: a member read through
  // `this` is loaded again at every field, the strings' stores being free
  // to alias it.
  struct Reads {
    const char *text_end;
    const char *subst_bytes;  // the short substitute's block of 16
    std::size_t subst_size;
  };
  [[nodiscard]] TESSERA_ALWAYS_INLINE Reads reads() const {
    return {text_end_, subst_bytes_.data(), null_subst_.size()};
  }

  // Builds the strings of the fields that end at the delimiter bits of
  // `mask`, for the block at `p`, directly in the result: no batch to write
  // and read again, and the end of the strings in a register meanwhile.
  // Only once direct(). kMoves32 is as for Direct.
  template <bool kMoves32>
  TESSERA_ALWAYS_INLINE void build_fields(const char *p, std::uint64_t mask) {
    Direct<kMoves32> fields(*this);
    if (EmptyFields(trim_).dropped()) {
      fields.template end_fields<true>(p, mask);
    } else {
      fields.template end_fields<false>(p, mask);
    }
    fields.finish();
  }

  // The fields of the rest of the text once direct(), for a scan loop of its
  // own that ends them one by one: the current field's start and the end of
  // the strings stay in registers from block to block instead of going
  // through the collector at every block, and are handed back by finish().
  // kMoves32: the scan's path moves 32 bytes at once (kernels.h), which
  // copies fields of 32-128 bytes in fewer moves.
  template <bool kMoves32>
  class Direct {
   public:
    explicit Direct(FieldCollector &fields)
        : fields_(fields),
          strings_(*fields.out_),
          reads_(fields.reads()),
          begin_(fields.field_begin_) {}

    // Ends a field at each delimiter bit of `mask`, for the block at `p`;
    // kTrim is the collector's trim(), a constant here so that no field
    // tests it.
    template <bool kTrim>
    TESSERA_ALWAYS_INLINE void end_fields(const char *p, std::uint64_t mask) {
      if (kTrim) {
        for (; mask != 0; mask &= mask - 1) {
          const char *const at = p + __builtin_ctzll(mask);
          const auto size = static_cast<std::size_t>(at - begin_);
          if (size <= kLocalCapacity && reads_.text_end - begin_ >= 15) {
            // Dropped or not, without a branch on it.
            strings_.add_short_if(begin_, size, EmptyFields(kTrim).keeps(size),
                                  fields_.spare_.data());
          } else if (EmptyFields(kTrim).keeps(size)) {
            // Not empty: no substitute to choose, which add_field does
            // without a branch at the cost of a longer path to the copy.
            add_non_empty(begin_, size);
          }
          begin_ = at + 1;
        }
      } else if (mask != 0 && (mask & mask << 1U) == 0 &&
                 p + __builtin_ctzll(mask) != begin_) {
        // No empty field ends in this block (none does in a word list or a
        // log): a short field's one branch is then always predicted, and
        // costs less than add_field's choice without a branch.
        for (; mask != 0; mask &= mask - 1) {
          const char *const at = p + __builtin_ctzll(mask);
          add_non_empty(begin_, static_cast<std::size_t>(at - begin_));
          begin_ = at + 1;
        }
      } else {
        // Empty fields among the others at random, as in prose.
        for (; mask != 0; mask &= mask - 1) {
          const char *const at = p + __builtin_ctzll(mask);
          fields_.template add_field<kMoves32>(
              strings_, begin_, static_cast<std::size_t>(at - begin_), reads_);
          begin_ = at + 1;
        }
      }
    }
    [[nodiscard]] const char *field_begin() const { return begin_; }
    // For a scan that tracks the current field's start itself and hands it
    // back before end_fields.
    void set_field_begin(const char *begin) { begin_ = begin; }
    void finish() {
      fields_.field_begin_ = begin_;
      strings_.commit();
    }

    // For a scan that finds each field's start itself: builds the string of
    // the field [begin, at), which is not empty.
    TESSERA_ALWAYS_INLINE void add(const char *begin, const char *at) {
      add_non_empty(begin, static_cast<std::size_t>(at - begin));
    }
    // Builds the string of the field [begin, at), empty or not, as the
    // collector keeps it.
    TESSERA_ALWAYS_INLINE void add_any(const char *begin, const char *at) {
      fields_.template add_field<kMoves32>(
          strings_, begin, static_cast<std::size_t>(at - begin), reads_);
    }
    // The last field starts at `begin` (the end of the text when there is
    // none), and is ended by the collector's finish().
    void finish(const char *begin) {
      begin_ = begin;
      finish();
    }

   private:
    // The string of a field of `size` bytes, not 0, at `begin`.
    TESSERA_ALWAYS_INLINE void add_non_empty(const char *begin,
                                             std::size_t size) {
      if (size <= kLocalCapacity && reads_.text_end - begin >= 15) {
        strings_.add_short(begin, size);
      } else if (size > kLocalCapacity) {
        fields_.template add_long<kMoves32>(strings_, begin, size);
      } else {
        strings_.add_short_near_end(begin, size);
      }
    }

    FieldCollector &fields_;
    InPlaceStrings strings_;
    const Reads reads_;
    const char *begin_;
  };

  // Whether the rest of the text should be counted before the full batch
  // ending at `at` is flushed: once, when the batch was dense.
  [[nodiscard]] bool wants_count(const char *at) const {
    return !counted_ && count_ == kBatch &&
           static_cast<std::size_t>(at - batch_begin_) < kBatch * kDenseField;
  }
  // The rest of the text, from the current field on, gives `rest.fields`
  // fields.
  void reserve_exactly(FieldCount rest) {
    reserve(out_->size() + count_ + rest.fields);
    counted_ = true;
    // Under trim, whether the empty fields, dropped, are an eighth or more
    // of all fields the rest of the text holds.
    const std::size_t all = rest.delimiters + 1;
    skips_empty_ =
        EmptyFields(trim_).dropped() && 8 * (all - rest.fields) >= all;
    // Fields of 48 bytes or more on average, most of them 16-128 bytes long
    // in real texts, are copied by the moves that suit lengths around 64.
    around_64_ =
        static_cast<std::size_t>(text_end_ - field_begin_) >= 48 * rest.fields;
  }
  // Whether the rest of the text is split from each field's start to its
  // end, never meeting the empty fields: once direct(), where they are many.
  [[nodiscard]] bool skips_empty() const { return skips_empty_; }
  // Whether the fields of the rest of the text are 48 bytes or more long on
  // average (and, being counted, under kDenseField).
  [[nodiscard]] bool around_64() const { return around_64_; }
  [[nodiscard]] const char *field_begin() const { return field_begin_; }
  [[nodiscard]] const char *text_end() const { return text_end_; }
  [[nodiscard]] bool trim() const { return trim_; }

  // Moves the full batch into the result. Kept out of the scan loop, which
  // then holds its state in registers. Everything it calls is inlined into
  // it: left to the compiler's limits on the growth of this unit, building
  // a short string became a call of its own as the scans grew, 70% slower
  // on short fields.
  __attribute__((noinline, flatten)) void flush() {
    const std::size_t needed = out_->size() + count_;
    if (needed > out_->capacity()) out_->reserve(2 * needed);
    move_pending();
    batch_begin_ = field_begin_;
  }

  // Ends the last field at the end of the text and moves every pending field
  // into the result, reserving no more than it then holds. There is room for
  // it: a full batch is always flushed. Out of line and flattened, as flush()
  // is: once a call, it was some 3 KB of every kernel's split inlined.
  __attribute__((noinline, flatten)) void finish() {
    if (EmptyFields(trim_).keeps(
            static_cast<std::size_t>(text_end_ - field_begin_))) {
      pending_[count_].begin = field_begin_;
      pending_[count_].size =
          static_cast<std::size_t>(text_end_ - field_begin_);
      ++count_;
    }
    const std::size_t needed = out_->size() + count_;
    if (needed > out_->capacity()) reserve(needed);
    move_pending();
  }

 private:
  struct Field {
    const char *begin;
    std::size_t size;
  };

  // Room for exactly `n` strings: a first reservation is one allocation,
  // without the call that moves strings.
  void reserve(std::size_t n) {
    if (out_->capacity() == 0) {
      if (n != 0) allocate_exactly(*out_, n);
    } else {
      out_->reserve(n);
    }
  }

  // Builds the string of the field of `size` bytes at `begin` (the
  // substitute's where it is empty) in place after the result's last one;
  // kMoves32 as for Direct.
  template <bool kMoves32>
  TESSERA_ALWAYS_INLINE void add_field(InPlaceStrings &strings,
                                       const char *begin, std::size_t size,
                                       Reads reads) const {
    // An empty field takes the substitute's bytes, copied once into a
    // block of 16, by the same copy as a short field where the substitute
    // is short. Whether a field is empty follows no pattern in prose: the
    // choice is made by a mask, hidden from the compiler, which otherwise
    // turns it back into branches.
    const std::size_t empty = EmptyFields::empty_mask(size);
    const FieldBytes bytes = EmptyFields::take(
        begin, size, empty, reads.subst_bytes, reads.subst_size);
    const char *const from = bytes.data;
    const std::size_t n = bytes.size;
    // One copy of 16 bytes where they lie within the text and its
    // terminating NUL, or in the substitute's block.
    std::size_t short_copy =
        static_cast<std::size_t>(n <= kLocalCapacity) &
        (static_cast<std::size_t>(reads.text_end - begin >= 15) | empty);
    asm("" : "+r"(short_copy));
    if (short_copy != 0) {
      strings.add_short(from, n);
    } else if (n <= kLocalCapacity) {
      strings.add_short_near_end(from, n);
    } else if (size == 0) {
      // The substitute that take() chose, copied from its own string where
      // it is too long for the block.
      strings.add_long(null_subst_.data(), n);
    } else {
      add_long<kMoves32>(strings, begin, size);
    }
  }

  // The string of a field of 16 bytes or more; kMoves32 as for Direct.
  template <bool kMoves32>
  TESSERA_ALWAYS_INLINE void add_long(InPlaceStrings &strings,
                                      const char *begin,
                                      std::size_t size) const {
    if (size < kPiece || size > kPieces * kPiece) {
      strings.template add_long<kMoves32>(begin, size, around_64_);
    } else {
      strings.add_long_in_pieces(begin, size, kPiece);
    }
  }

  // By 16-byte moves whatever the path: flush() is compiled once, for the
  // baseline, where a 32-byte vector would go through the stack, and
  // finish() moves no more than a batch.
  void move_pending() {
    InPlaceStrings strings(*out_);
    const Reads reads = this->reads();
    for (std::size_t i = 0; i < count_; ++i) {
      add_field<false>(strings, pending_[i].begin, pending_[i].size, reads);
    }
    strings.commit();
    count_ = 0;
  }

  const char *const text_end_;
  const bool trim_;
  const std::string &null_subst_;
  std::vector<std::string> *const out_;
  const char *field_begin_;
  const char *batch_begin_;
  bool counted_ = false;
  bool skips_empty_ = false;
  bool around_64_ = false;
  std::size_t count_ = 0;
  std::array<Field, kBatch> pending_;
  // The substitute, when it is short, and zeros after it.
  std::array<char, 16> subst_bytes_ = {};
  // Where a dropped empty field's string is built and left.
  alignas(std::string) std::array<char, sizeof(std::string)> spare_;
};

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_FIELDS_H_
