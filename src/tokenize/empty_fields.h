// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// What an empty field becomes, decided here alone: it is kept as the
// substitute (`null_subst`), or dropped under `trim`. A field that is not
// empty is always kept, as its own bytes. The scans find the fields and the
// delimiters; whether a field is kept, what a kept one is made of and how
// many fields a text gives are asked of EmptyFields, so that the rule is
// changed by an edit here, and in the few places that write its answer out
// because asking moved GCC's code (each says so and names the question). (The
// scans that serve `trim` alone, which walk from each field's start and so
// never meet an empty field, follow from the rule too: split_direct_trim in
// scan.h and the trimmed loop of split_short_text.)
//
// It costs nothing: an EmptyFields is one bool, its questions are inlined
// into the scans, which build it from a constant where they are specialised
// for one case, and a kept field's bytes are chosen by a select, without a
// branch on whether the field is empty.
//
// Contract: kept() is 1 for a field that is kept and 0 for one that is
// dropped; kept_fields() is the sum of kept() over the fields of a text;
// take() gives the bytes of a field that is kept.

#ifndef TESSERA_SRC_TOKENIZE_EMPTY_FIELDS_H_
#define TESSERA_SRC_TOKENIZE_EMPTY_FIELDS_H_

#include <cstddef>
#include <cstdint>

#include "base/attributes.h"

namespace {

// A field's bytes: where they are, and how many.
struct FieldBytes {
  const char *data;
  std::size_t size;
};

class EmptyFields {
 public:
  TESSERA_ALWAYS_INLINE constexpr explicit EmptyFields(bool trim)
      : dropped_(trim) {}

  // Whether empty fields are dropped; otherwise each is the substitute.
  [[nodiscard]] TESSERA_ALWAYS_INLINE constexpr bool dropped() const {
    return dropped_;
  }

  // Whether a field of `size` bytes is kept.
  [[nodiscard]] TESSERA_ALWAYS_INLINE constexpr bool keeps(
      std::size_t size) const {
    return (size != 0) | !dropped_;
  }
  // 1 when a field of `size` bytes is kept, 0 when it is dropped: a count
  // to add, without a branch on the field.
  [[nodiscard]] TESSERA_ALWAYS_INLINE constexpr std::size_t kept(
      std::size_t size) const {
    return static_cast<std::size_t>((size != 0) | !dropped_);
  }

  // Whether kept_fields() needs the count of the fields that are not empty:
  // the delimiters alone give it where every field is kept.
  [[nodiscard]] TESSERA_ALWAYS_INLINE constexpr bool counts_non_empty() const {
    return dropped_;
  }
  // The fields kept of a text of `delimiters` delimiters, `non_empty` of
  // whose fields are not empty.
  [[nodiscard]] TESSERA_ALWAYS_INLINE constexpr std::size_t kept_fields(
      std::size_t delimiters, std::size_t non_empty) const {
    return dropped_ ? non_empty : delimiters + 1;
  }

  // All ones when a field of `size` bytes is empty, 0 otherwise. Whether a
  // field is empty follows no pattern in prose: the mask is hidden from the
  // compiler, which otherwise turns the selects made with it back into
  // branches.
  static TESSERA_ALWAYS_INLINE std::size_t empty_mask(std::size_t size) {
    std::size_t empty = 0 - static_cast<std::size_t>(size == 0);
    asm("" : "+r"(empty));
    return empty;
  }

  // The bytes a kept field of `size` bytes at `begin` is made of: its own,
  // or where it is empty (`empty` from empty_mask) the `subst_size` bytes of
  // the substitute at `subst`. The address is chosen as an integer, the one
  // way to a select that the compiler keeps; both candidates are valid
  // pointers.
  static TESSERA_ALWAYS_INLINE FieldBytes take(const char *begin,
                                               std::size_t size,
                                               std::size_t empty,
                                               const char *subst,
                                               std::size_t subst_size) {
    const auto at = reinterpret_cast<std::uintptr_t>(begin);
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const char *const data = reinterpret_cast<const char *>(
        at ^ ((at ^ reinterpret_cast<std::uintptr_t>(subst)) & empty));
    return {data, size | (subst_size & empty)};
  }

 private:
  bool dropped_;
};

}  // namespace

#endif  // TESSERA_SRC_TOKENIZE_EMPTY_FIELDS_H_
