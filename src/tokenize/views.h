// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The fields as views: what split_views returns. A view is a pointer and a
// length, so building one costs two stores and no allocation; the vector is
// sized once, from a count of the fields made by the same masks the scan
// then walks, and written through a pointer with no test of its capacity.
//
// Contract: a ViewWriter over room for exactly the fields of the text writes
// them in order, each a view into the text or, for an empty field kept, the
// substitute's view; with `trim` empty fields are dropped. It writes nothing
// past the fields the text holds.

#ifndef TESSERA_SRC_TOKENIZE_VIEWS_H_
#define TESSERA_SRC_TOKENIZE_VIEWS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/attributes.h"
#include "tokenize/empty_fields.h"

namespace tessera::tokenize_internal {

class ViewWriter {
 public:
  // Writes the fields of the text that starts at `text` into the `count`
  // views from `out` on.
  ViewWriter(std::string_view *out, std::size_t count, const char *text,
             bool trim, std::string_view null_subst)
      : out_(out),
        last_(out + count - 1),
        begin_(text),
        trim_(trim),
        null_subst_(null_subst) {}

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
      std::string_view *const to = out_ <= last_ ? out_ : &spare_;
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
  std::string_view *const last_;
  std::string_view spare_;
  const char *begin_;
  const bool trim_;
  const std::string_view null_subst_;
};

// Room for exactly `n` views in the empty `fields`: its storage is reused
// when it holds them, and a failed allocation leaves it empty and valid.
inline std::string_view *room_for_views(std::vector<std::string_view> &fields,
                                        std::size_t n) {
  fields.resize(n);
  return fields.data();
}

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_VIEWS_H_
