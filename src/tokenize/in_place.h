// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Strings built in place in a vector's reserved storage, without the
// standard library's out-of-line constructor: the tokenizer's result is
// mostly short fields, and for them the constructor's call, its branches on
// the length and its byte-count copy cost more than the field itself.
//
// This relies on the layout of libstdc++'s C++11 std::string and of its
// std::vector. The library's binary interface is bound to that string
// already: the exported names carry std::__cxx11::basic_string, and a string
// of another layout would be another interface. The static_asserts below pin
// what can be checked at compile time; tests/string_utils_layout_test.cc
// checks every observable property and operation of strings and vectors
// built here against ones built through the public interface.
//
// Contract: a string is written only into a slot past the vector's end and
// within its capacity; the vector's end is moved over it by `commit`, and is
// committed before anything that can throw, so that an allocation failure
// leaves every string the vector holds complete and nothing outside it
// allocated. A string made here is indistinguishable from one made by
// std::string(pointer, length): the same size, capacity, data and NUL, and
// the heap block from the same allocator, exactly length + 1 bytes.

#ifndef TESSERA_SRC_TOKENIZE_IN_PLACE_H_
#define TESSERA_SRC_TOKENIZE_IN_PLACE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/attributes.h"

#if !defined(__GLIBCXX__) || !defined(_GLIBCXX_USE_CXX11_ABI) || \
    _GLIBCXX_USE_CXX11_ABI != 1
#error "strings are built in place in libstdc++'s C++11 layout"
#endif

namespace tessera::tokenize_internal {

// libstdc++'s std::string: the data pointer, the length, and 16 bytes that
// hold a string of up to 15 bytes and its NUL, or the capacity of a heap
// block. A string is short exactly when its pointer points at those bytes.
struct StringLayout {
  char *data;
  std::size_t size;
  // The local bytes, or the capacity in the first eight of them.
  char local[16];  // NOLINT(modernize-avoid-c-arrays)
};
// libstdc++'s std::vector: first element, one past the last, one past the
// storage.
struct VectorLayout {
  std::string *begin;
  std::string *end;
  std::string *storage_end;
};

constexpr std::size_t kStringData = offsetof(StringLayout, data);
constexpr std::size_t kStringSize = offsetof(StringLayout, size);
constexpr std::size_t kStringLocal = offsetof(StringLayout, local);
constexpr std::size_t kVectorEnd = offsetof(VectorLayout, end);
// The longest string held in the object itself.
constexpr std::size_t kLocalCapacity = 15;
// The bytes every string's storage holds from data(), whatever its length:
// the object's own 16 bytes while its capacity is kLocalCapacity or less,
// and beyond that a heap block of capacity + 1 bytes (libstdc++ takes a
// block only for a capacity above kLocalCapacity). A text of fewer than 16
// bytes can so be read with one 16-byte load that stays within its string.
constexpr std::size_t kStringStorage = sizeof(StringLayout::local);
static_assert(kStringStorage == kLocalCapacity + 1,
              "the local bytes hold the longest local string and its NUL");

static_assert(
    std::is_same_v<std::string,
                   std::__cxx11::basic_string<char, std::char_traits<char>,
                                              std::allocator<char>>>,
    "std::string is libstdc++'s C++11 string");
static_assert(sizeof(std::string) == sizeof(StringLayout) &&
                  alignof(std::string) == alignof(StringLayout),
              "std::string is a pointer, a length and 16 bytes");
static_assert(sizeof(std::size_t) == 8 && sizeof(char *) == 8,
              "64-bit lengths and pointers");
static_assert(sizeof(std::vector<std::string>) == sizeof(VectorLayout),
              "std::vector is three pointers");
static_assert(std::is_same_v<std::vector<std::string>::pointer, std::string *>,
              "the vector holds plain pointers");

// A pointer of the vector's, read or written at `at` within it.
TESSERA_ALWAYS_INLINE std::string *load_pointer(const char *at) {
  std::string *p;
  std::memcpy(&p, at, sizeof(void *));
  return p;
}
TESSERA_ALWAYS_INLINE void store_pointer(char *at, std::string *p) {
  std::memcpy(at, &p, sizeof(void *));
}

// The end of `v`'s strings, read and written as the vector keeps it.
TESSERA_ALWAYS_INLINE std::string *vector_end(
    const std::vector<std::string> &v) {
  return load_pointer(reinterpret_cast<const char *>(&v) + kVectorEnd);
}
TESSERA_ALWAYS_INLINE void set_vector_end(std::vector<std::string> &v,
                                          std::string *end) {
  store_pointer(reinterpret_cast<char *>(&v) + kVectorEnd, end);
}

// Copies the 16 bytes at from + at to to + at.
TESSERA_ALWAYS_INLINE void move_16(char *to, const char *from, std::size_t at) {
  char block[16];  // NOLINT(modernize-avoid-c-arrays)
  std::memcpy(block, from + at, 16);
  std::memcpy(to + at, block, 16);
}

// Copies `n` bytes (16 to 128) from `from` to `to` with 16-byte moves, the
// last ones overlapping, instead of a call whose start-up and choice of a
// loop cost as much as such a copy.
TESSERA_ALWAYS_INLINE void copy_16_to_128(char *to, const char *from,
                                          std::size_t n) {
  if (n > 64) {
    move_16(to, from, 32);
    move_16(to, from, 48);
    move_16(to, from, n - 64);
    move_16(to, from, n - 48);
  }
  // Up to 64 bytes without a branch on the length, whose class (16-32 or
  // 33-64 bytes) follows no pattern in real fields: at 32 bytes or less the
  // second pair of moves repeats the first. The mask is hidden from the
  // compiler, which otherwise branches on it again.
  std::size_t over_32 = 0 - static_cast<std::size_t>(n > 32);
  asm("" : "+r"(over_32));
  const std::size_t second = n - 16 + ((32 - n) & over_32);
  const std::size_t third = (n - 32) & over_32;
  move_16(to, from, 0);
  move_16(to, from, second);
  move_16(to, from, third);
  move_16(to, from, n - 16);
}

// As copy_16_to_128, for lengths that gather around 64 (the lines of a log):
// up to 96 bytes in six 16-byte moves without a branch, where the branch of
// copy_16_to_128 at 64 bytes took either way at a large share of fields.
// With kMoves32, for a path whose instruction set moves 32 bytes at once,
// from 32 bytes up in four such moves, also without a branch.
template <bool kMoves32>
TESSERA_ALWAYS_INLINE void copy_16_to_128_around_64(char *to, const char *from,
                                                    std::size_t n) {
  // No early return: GCC takes a return within a branch as an unlikely
  // one, and laid the moves of fewer than 32 bytes out of line for it.
  if constexpr (kMoves32) {
    if (n < 32) {
      move_16(to, from, 0);
      move_16(to, from, n - 16);
    } else {
      // A memcpy of 32 bytes is expanded as two 16-byte moves whatever the
      // instruction set; a vector of 32 is one move. (Where the instruction
      // set has no such register, the vector goes through the stack.)
      // A typedef: clang keeps the vector's own 32-byte alignment when the
      // attributes come through an alias declaration, and an aligned move
      // of an unaligned field faults.
      typedef char Block  // NOLINT(modernize-use-using)
          __attribute__((vector_size(32), aligned(1), may_alias));
      static_assert(alignof(Block) == 1, "the moves take any address");
      const auto move32 = [&](std::size_t at) __attribute__((always_inline)) {
        *reinterpret_cast<Block *>(to + at) =
            *reinterpret_cast<const Block *>(from + at);
      };
      // The last start hidden from the compiler, which otherwise branches
      // on the length for each move.
      std::size_t last = n - 32;
      asm("" : "+r"(last));
      move32(0);
      move32(std::min<std::size_t>(32, last));
      move32(last > 32 ? last - 32 : 0);
      move32(last);
    }
  } else {
    // The moves start at 16 k, or at n - 16 for those that would pass the
    // end; the last start hidden from the compiler, which otherwise
    // branches on the length for each.
    std::size_t last = n - 16;
    asm("" : "+r"(last));
    if (n > 96) {
      move_16(to, from, std::min<std::size_t>(96, last));
      move_16(to, from, last);
    }
    move_16(to, from, 0);
    move_16(to, from, std::min<std::size_t>(16, last));
    move_16(to, from, std::min<std::size_t>(32, last));
    move_16(to, from, std::min<std::size_t>(48, last));
    move_16(to, from, std::min<std::size_t>(64, last));
    move_16(to, from, std::min<std::size_t>(80, last));
  }
}

// Copies `n` (sizeof(Word) to 2 * sizeof(Word)) bytes by two overlapping
// moves of a Word.
template <class Word>
TESSERA_ALWAYS_INLINE void copy_two_words(char *to, const char *from,
                                          std::size_t n) {
  Word first;
  Word last;
  std::memcpy(&first, from, sizeof first);
  std::memcpy(&last, from + n - sizeof last, sizeof last);
  std::memcpy(to, &first, sizeof first);
  std::memcpy(to + n - sizeof last, &last, sizeof last);
}

// Copies `n` (0 to 15) bytes with loads that stay within from[0..n-1]: two
// overlapping ones of 8 or 4 bytes, or the first, middle and last byte, a
// few moves where a memcpy of a variable length is a call. It is the copy
// of add_short_near_end, for a field that starts fewer than 16 bytes before
// the end of what may be read (its text and the NUL, or a short text's
// 16-byte storage), where a 16-byte move would pass that end; the short
// texts' substitute for an empty field takes it too, and the collector
// copies a short substitute by it once into a block of zeros (fields.h).
TESSERA_ALWAYS_INLINE void copy_below_16(char *to, const char *from,
                                         std::size_t n) {
  if (n >= 8) {
    copy_two_words<std::uint64_t>(to, from, n);
  } else if (n >= 4) {
    copy_two_words<std::uint32_t>(to, from, n);
  } else if (n >= 1) {
    const char first = from[0];
    const char middle = from[n / 2];
    const char last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// Gives the empty `out`, which has no storage yet, storage for exactly `n`
// strings, as reserve(n) would, without the call and the checks that an
// empty vector does not need.
TESSERA_ALWAYS_INLINE void allocate_exactly(std::vector<std::string> &out,
                                            std::size_t n) {
  std::string *const storage = std::allocator<std::string>().allocate(n);
  auto *const raw = reinterpret_cast<char *>(&out);
  store_pointer(raw + offsetof(VectorLayout, begin), storage);
  store_pointer(raw + kVectorEnd, storage);
  store_pointer(raw + offsetof(VectorLayout, storage_end), storage + n);
}

// Appends strings to a vector in its reserved storage. The end of the
// strings lives in a register while they are built and is written back by
// commit(); the caller reserves the room first.
class InPlaceStrings {
 public:
  explicit InPlaceStrings(std::vector<std::string> &out)
      : out_(out), end_(vector_end(out)) {}

  // The string of the `n` (at most 15) bytes at `from`, when from[0..15]
  // may be read: one 16-byte copy, the length and the NUL.
  TESSERA_ALWAYS_INLINE void add_short(const char *from, std::size_t n) {
    char *const slot = begin_slot();
    char block[16];  // NOLINT(modernize-avoid-c-arrays)
    std::memcpy(block, from, 16);
    std::memcpy(slot + kStringLocal, block, 16);
    finish_local(slot, n);
  }

  // As add_short, the string kept only when `keep`: otherwise it is built
  // in `spare`, room for one string outside the vector, and the vector's end
  // stays. A text's empty fields, dropped, follow no pattern a branch could
  // predict; this way they take none.
  TESSERA_ALWAYS_INLINE void add_short_if(const char *from, std::size_t n,
                                          bool keep, char *spare) {
    char *const slot = keep ? begin_slot() : spare;
    char block[16];  // NOLINT(modernize-avoid-c-arrays)
    std::memcpy(block, from, 16);
    std::memcpy(slot + kStringLocal, block, 16);
    write_local(slot, n);
    end_ += static_cast<std::size_t>(keep);
  }

  // The same when only from[0..n-1] may be read.
  TESSERA_ALWAYS_INLINE void add_short_near_end(const char *from,
                                                std::size_t n) {
    char *const slot = begin_slot();
    copy_below_16(slot + kStringLocal, from, n);
    finish_local(slot, n);
  }

  // A string of `n` bytes, 16 or more, in a heap block of n + 1 bytes, as
  // std::string(from, n) allocates it. Commits first: the allocation may
  // throw, and the vector must then hold only whole strings.
  // `around_64` chooses copy_16_to_128_around_64 for 16-128 bytes, by
  // 32-byte moves with kMoves32, which matters only then: the callers that
  // never ask for it leave both to their defaults.
  template <bool kMoves32 = false>
  TESSERA_ALWAYS_INLINE void add_long(const char *from, std::size_t n,
                                      bool around_64 = false) {
    commit();
    char *const heap = std::allocator<char>().allocate(n + 1);
    if (n <= 128) {
      if (around_64) {
        copy_16_to_128_around_64<kMoves32>(heap, from, n);
      } else {
        copy_16_to_128(heap, from, n);
      }
    } else {
      std::memcpy(heap, from, n);
    }
    heap[n] = '\0';
    finish_heap(heap, n);
  }

  // As add_long, the bytes copied in pieces of `piece` bytes.
  void add_long_in_pieces(const char *from, std::size_t n, std::size_t piece) {
    commit();
    char *const heap = std::allocator<char>().allocate(n + 1);
    // The piece's length hidden from the compiler: seen as the constant it
    // is, GCC copies each piece inline with `rep movsq`, which made lines of
    // 2-4 KiB 7-15% slower than glibc's memcpy does.
    asm("" : "+r"(piece));
    for (std::size_t done = 0; done < n; done += piece) {
      std::memcpy(heap + done, from + done, std::min(piece, n - done));
    }
    heap[n] = '\0';
    finish_heap(heap, n);
  }

  // Makes the strings built so far part of the vector.
  TESSERA_ALWAYS_INLINE void commit() { set_vector_end(out_, end_); }

 private:
  [[nodiscard]] TESSERA_ALWAYS_INLINE char *begin_slot() const {
    return reinterpret_cast<char *>(end_);
  }
  // The pointer to the local bytes, the length and the NUL of a short
  // string whose bytes are in place.
  TESSERA_ALWAYS_INLINE void finish_local(char *slot, std::size_t n) {
    write_local(slot, n);
    ++end_;
  }
  static TESSERA_ALWAYS_INLINE void write_local(char *slot, std::size_t n) {
    char *const local = slot + kStringLocal;
    local[n] = '\0';
    std::memcpy(slot + kStringData, &local, sizeof local);
    std::memcpy(slot + kStringSize, &n, sizeof n);
  }
  TESSERA_ALWAYS_INLINE void finish_heap(char *heap, std::size_t n) {
    char *const slot = begin_slot();
    std::memcpy(slot + kStringData, &heap, sizeof heap);
    std::memcpy(slot + kStringSize, &n, sizeof n);
    std::memcpy(slot + kStringLocal, &n, sizeof n);  // the capacity
    ++end_;
  }

  std::vector<std::string> &out_;
  std::string *end_;
};

}  // namespace tessera::tokenize_internal

#endif  // TESSERA_SRC_TOKENIZE_IN_PLACE_H_
