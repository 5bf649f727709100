// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Texts of fewer than 128 bytes at sets of up to 16 bytes, split without
// building the delimiter set's forms: a word or a line pays for one compare
// per byte of the set and per 16 bytes of text, a count of the fields from
// the mask, one exactly sized allocation of the vector and the strings
// built in place.
//
// A text of 16 bytes or more is read with loads that stay within it:
// 16-byte loads at 0, 16, 32 and ending at its last byte, which overlap
// where the length is not a multiple of 16 (from 64 bytes on, the first 64
// and the last 64). A shorter one is read by one 16-byte load of its
// string's storage, which holds 16 bytes whatever the length
// (kStringStorage). The set's bytes are compared directly, repeats
// included, so nothing is built from it.
//
// Contract: for texts of 1 to kShortText - 1 bytes and sets of 1 to
// kShortSet bytes, short_text_mask marks exactly the delimiters (and below
// 64 bytes, unless told not to, gives their count to count_marks), and
// whole_short_text (no delimiter) and split_short_text (some) give the same
// fields as every scan into the empty `out`, whose capacity is then exactly
// its size. Baseline x86-64 only (SSE2): other processors take the scans.

#ifndef TESSERA_SRC_TOKENIZE_SHORT_TEXT_H_
#define TESSERA_SRC_TOKENIZE_SHORT_TEXT_H_

#if defined(__x86_64__)

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/attributes.h"
#include "tokenize/bits.h"
#include "tokenize/empty_fields.h"
#include "tokenize/in_place.h"
#include "tokenize/views.h"

namespace tessera::tokenize_internal {

constexpr std::size_t kShortText = 128;
constexpr std::size_t kShortSet = 16;

// Whether a text of `size` bytes at a set written in `tok_size` bytes takes
// this path rather than the scans.
constexpr bool takes_short_text(std::size_t size, std::size_t tok_size) {
  return size < kShortText && tok_size <= kShortSet;
}

template <class T>
TESSERA_ALWAYS_INLINE T load_bytes(const char *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The set's bytes gathered into the low lanes of one register with loads
// that stay within it: for 8 to 16 bytes the first and last 8, for 4 to 7
// the first and last 4, for 1 to 3 the first, middle and last byte.
TESSERA_ALWAYS_INLINE __m128i set_lanes(const char *set, std::size_t size) {
  if (size >= 8) {
    return _mm_set_epi64x(
        static_cast<long long>(load_bytes<std::uint64_t>(set + size - 8)),
        static_cast<long long>(load_bytes<std::uint64_t>(set)));
  }
  if (size >= 4) {
    return _mm_cvtsi64_si128(static_cast<long long>(
        load_bytes<std::uint32_t>(set) |
        std::uint64_t{load_bytes<std::uint32_t>(set + size - 4)} << 32U));
  }
  return _mm_cvtsi32_si128(static_cast<int>(
      static_cast<unsigned char>(set[0]) |
      static_cast<unsigned>(static_cast<unsigned char>(set[size / 2])) << 8U |
      static_cast<unsigned>(static_cast<unsigned char>(set[size - 1])) << 16U));
}

// The lane of set_lanes that holds byte i of a set of kSize bytes.
constexpr int set_lane(int size, int i) {
  if (size >= 8) return i < 8 ? i : i + 16 - size;
  if (size >= 4) return i < 4 ? i : i + 8 - size;
  return i == 0 ? 0 : i == size / 2 ? 1 : 2;
}

// Lane kLane of `lanes` in every lane: three shuffles with constant
// operands, where the baseline has no byte broadcast.
template <int kLane>
TESSERA_ALWAYS_INLINE __m128i broadcast_lane(__m128i lanes) {
  const __m128i pairs = kLane < 8 ? _mm_unpacklo_epi8(lanes, lanes)
                                  : _mm_unpackhi_epi8(lanes, lanes);
  const __m128i quads = kLane % 8 < 4 ? _mm_unpacklo_epi16(pairs, pairs)
                                      : _mm_unpackhi_epi16(pairs, pairs);
  return _mm_shuffle_epi32(quads, (kLane % 4) * 0x55);
}

// Calls mark(d) with each of the kSize set bytes held by `lanes` broadcast
// to every lane of d.
template <int kSize, class Mark, int... kByte>
TESSERA_ALWAYS_INLINE void each_set_byte(__m128i lanes, Mark &mark,
                                         std::integer_sequence<int, kByte...>) {
  (mark(broadcast_lane<set_lane(kSize, kByte)>(lanes)), ...);
}

// Calls mark(d) with each byte of the set of `size` (kSize to kShortSet)
// bytes at `set` broadcast to every lane of d: the code for each size is
// written out, so that each broadcast takes constant operands.
template <class Mark, int kSize = 1>
TESSERA_ALWAYS_INLINE void for_each_set_byte(const char *set, std::size_t size,
                                             Mark &mark) {
  if constexpr (kSize < static_cast<int>(kShortSet)) {
    if (size != kSize) {
      for_each_set_byte<Mark, kSize + 1>(set, size, mark);
      return;
    }
  }
  each_set_byte<kSize>(set_lanes(set, size), mark,
                       std::make_integer_sequence<int, kSize>());
}

// 48 zeros, 16 ones and 16 zeros, from which one load picks the lanes to
// count, where the baseline has no shuffle by a variable amount: the 16
// bytes at kLaneRamp + 32 + x (x from -32 to 16) are 1 in the lanes j with
// x + j >= 16, and those at kLaneRamp + 64 - n (n from 0 to 16) in the first
// n lanes.
alignas(64) constexpr std::array<unsigned char, 80> kLaneRamp = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
TESSERA_ALWAYS_INLINE __m128i lanes_from(std::ptrdiff_t x) {
  return _mm_loadu_si128(
      reinterpret_cast<const __m128i *>(kLaneRamp.data() + 32 + x));
}
TESSERA_ALWAYS_INLINE __m128i lanes_below(std::size_t n) {
  return _mm_loadu_si128(
      reinterpret_cast<const __m128i *>(kLaneRamp.data() + 64 - n));
}

// The delimiters of up to 64 bytes: the bits, and compares from which their
// count is summed (count_marks) without the dozen instructions of a
// popcount on the bits, which the baseline has no instruction for and on
// which the allocation of the fields waited. The count is made only where a
// text has delimiters, as the sum of the bytes of `marked` & `lanes`: words
// have none, and a word list's calls then pay for no more than the load of
// `lanes`.
struct Marks {
  std::uint64_t bits;
  __m128i marked;
  __m128i lanes;
};

TESSERA_ALWAYS_INLINE std::uint64_t count_marks(__m128i marked, __m128i lanes) {
  const __m128i halves =
      _mm_sad_epu8(_mm_and_si128(marked, lanes), _mm_setzero_si128());
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(
      _mm_add_epi64(halves, _mm_unpackhi_epi64(halves, halves))));
}

// The marks of a text of fewer than 16 bytes held by a std::string: one
// load of the 16 bytes that its storage always holds from data() (see
// kStringStorage), the marks past the text dropped. No branch on the
// length, which a list of words of mixed lengths would mispredict on every
// other call.
TESSERA_ALWAYS_INLINE Marks tiny_mask(const std::string &src, const char *set,
                                      std::size_t set_size) {
  static_assert(kStringStorage == 16, "one load reads the whole storage");
  const __m128i block =
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(src.data()));
  __m128i hits = _mm_setzero_si128();
  auto mark = [&](__m128i delimiter) __attribute__((always_inline)) {
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, delimiter));
  };
  for_each_set_byte(set, set_size, mark);
  const auto m = static_cast<unsigned>(_mm_movemask_epi8(hits));
  const std::size_t n = src.size();
  return {m & ((1U << n) - 1U), hits, lanes_below(n)};
}

// The marks of p[0..n-1] for 16 <= n <= 64: four 16-byte loads, the later
// ones moved back so that they end within the text. The compares are summed
// for count_marks only when `counted`: with `trim` the count goes unused.
TESSERA_ALWAYS_INLINE Marks short_mask(const char *p, std::size_t n,
                                       const char *set, std::size_t set_size,
                                       bool counted) {
  const std::size_t last = n - 16;
  const std::size_t at1 = last < 16 ? last : 16;
  const std::size_t at2 = last < 32 ? last : 32;
  const auto load = [p](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
  };
  const __m128i b0 = load(0);
  const __m128i b1 = load(at1);
  const __m128i b2 = load(at2);
  const __m128i b3 = load(last);
  __m128i h0 = _mm_setzero_si128();
  __m128i h1 = h0;
  __m128i h2 = h0;
  __m128i h3 = h0;
  auto mark = [&](__m128i delimiter) __attribute__((always_inline)) {
    h0 = _mm_or_si128(h0, _mm_cmpeq_epi8(b0, delimiter));
    h1 = _mm_or_si128(h1, _mm_cmpeq_epi8(b1, delimiter));
    h2 = _mm_or_si128(h2, _mm_cmpeq_epi8(b2, delimiter));
    h3 = _mm_or_si128(h3, _mm_cmpeq_epi8(b3, delimiter));
  };
  for_each_set_byte(set, set_size, mark);
  const auto bits = [](__m128i h) {
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(h))};
  };
  // Load k, at `at`, counts its lanes from byte 16 k on, which the loads
  // before it do not hold: none where it repeats them.
  const auto from = [](std::size_t at, std::ptrdiff_t k) {
    return lanes_from(static_cast<std::ptrdiff_t>(at) - 16 * (k - 1));
  };
  const std::uint64_t marks =
      bits(h0) | bits(h1) << at1 | bits(h2) << at2 | bits(h3) << last;
  if (!counted) return {marks, _mm_setzero_si128(), _mm_setzero_si128()};
  const __m128i ones =
      _mm_add_epi8(_mm_add_epi8(_mm_and_si128(h0, lanes_from(16)),
                                _mm_and_si128(h1, from(at1, 1))),
                   _mm_add_epi8(_mm_and_si128(h2, from(at2, 2)),
                                _mm_and_si128(h3, from(last, 3))));
  // A lane holds the marks of up to four loads: every lane counts whole.
  return {marks, ones, _mm_set1_epi8(-1)};
}

// The delimiters of a short text: bit i of `low` for byte i < 64, bit i of
// `high` for byte 64 + i; for a text of fewer than 64 bytes, `marked` and
// `lanes` as in Marks (split_short_text counts the bits of a longer one).
struct ShortMask {
  std::uint64_t low;
  std::uint64_t high;
  __m128i marked;
  __m128i lanes;
};

// The marks of a short text of 16 to kShortText - 1 bytes at a set of 1 to
// kShortSet bytes; only the text's own bytes are read. From 64 bytes on, the
// first 64 and the last 64 are classified, the latter moved into place.
TESSERA_ALWAYS_INLINE ShortMask short_text_mask(const char *p, std::size_t n,
                                                const char *set,
                                                std::size_t set_size,
                                                bool counted = true) {
  if (n < 64) {
    const Marks marks = short_mask(p, n, set, set_size, counted);
    return {marks.bits, 0, marks.marked, marks.lanes};
  }
  const std::uint64_t last =
      short_mask(p + n - 64, 64, set, set_size, false).bits;
  // Bit j of `last` is byte n - 64 + j, in `high` when j >= 128 - n.
  return {short_mask(p, 64, set, set_size, false).bits,
          (last >> 1U) >> (127 - n), _mm_setzero_si128(), _mm_setzero_si128()};
}
// The marks of a text of 1 to kShortText - 1 bytes.
TESSERA_ALWAYS_INLINE ShortMask short_text_mask(const std::string &src,
                                                const std::string &tok,
                                                bool counted = true) {
  if (src.size() < 16) {
    const Marks marks = tiny_mask(src, tok.data(), tok.size());
    return {marks.bits, 0, marks.marked, marks.lanes};
  }
  return short_text_mask(src.data(), src.size(), tok.data(), tok.size(),
                         counted);
}

// The result of a short text without a delimiter, into the empty `out`: the
// commonest call, a word, takes one allocation and a few stores.
TESSERA_ALWAYS_INLINE void whole_short_text(const std::string &src,
                                            std::vector<std::string> &out) {
  allocate_exactly(out, 1);
  InPlaceStrings strings(out);
  if (src.size() <= kLocalCapacity) {
    // The string's storage holds the 16 bytes add_short copies.
    strings.add_short(src.data(), src.size());
  } else {
    strings.add_long(src.data(), src.size());
  }
  strings.commit();
}

// Splits `src` (1 to kShortText - 1 bytes), whose delimiters are the bits of
// the non-zero mask `low`, `high` (see ShortMask), `count` of them for a
// text of fewer than 64 bytes, into the empty `out`: the fields counted from
// the mask, the vector allocated once for them, each string built in place.
// The count comes in a register of its own: within a mask passed as one
// argument of more than 16 bytes it went through the stack, and the
// allocation waited on its store and load.
__attribute__((noinline)) inline void split_short_text(
    const std::string &src, std::uint64_t low, std::uint64_t high,
    std::uint64_t count, bool trim, const std::string &null_subst,
    std::vector<std::string> &out) {
  // Bits for bytes 0-63 and 64-127.
  struct Halves {
    std::uint64_t low;
    std::uint64_t high;
  };
  const Halves mask = {low, high};
  const char *const p = src.data();
  const std::size_t n = src.size();
  const char *const end = p + n;
  // The storage that may be read: the text and its NUL, and at least
  // kStringStorage bytes.
  const char *const readable_end = p + std::max(n + 1, kStringStorage);
  // With `trim`, the bytes that start a field: not delimiters, after one or
  // first.
  const std::uint64_t low_valid =
      n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  const std::uint64_t high_valid =
      n > 64 ? (std::uint64_t{1} << (n - 64)) - 1 : 0;
  const Halves starts = {
      ~mask.low & low_valid & (mask.low << 1U | 1U),
      ~mask.high & high_valid & (mask.high << 1U | mask.low >> 63U)};
  // The count of the high half only where there is one: the baseline has
  // no popcount instruction, and its sequence is a dozen instructions.
  // With `trim` a line's one kept field is the common case: a test of one
  // bit, rather than the count on which the allocation waits.
  std::size_t fields = 1;
  if (!EmptyFields(trim).counts_non_empty()) {
    // One more than the delimiters, as EmptyFields::kept_fields counts,
    // written out: through it GCC's code of this function changed.
    fields = (n < 64 ? count : popcount64(mask.low)) + 1;
  } else if ((starts.low & (starts.low - 1)) != 0 || starts.low == 0) {
    fields = popcount64(starts.low);
  }
  if (n > 64) {
    // Each start of the high half adds a field, or each delimiter there.
    fields += EmptyFields(trim).counts_non_empty() ? popcount64(starts.high)
                                                   : popcount64(mask.high);
  }
  if (fields == 0) return;
  allocate_exactly(out, fields);
  InPlaceStrings strings(out);
  const auto add_non_empty = [&](const char *begin, std::size_t size)
      __attribute__((always_inline)) {
    if (size <= kLocalCapacity) {
      if (readable_end - begin >= 16) {
        strings.add_short(begin, size);
      } else {
        strings.add_short_near_end(begin, size);
      }
    } else {
      strings.add_long(begin, size);
    }
  };
  if (EmptyFields(trim).dropped()) {
    // From each start to the next delimiter: no empty field is met, and so
    // no branch on one, whose pattern (indents, runs of spaces) is the
    // text's.
    const auto add_fields_from = [&](std::size_t base, std::uint64_t bits)
        __attribute__((always_inline)) {
      for (; bits != 0; bits &= bits - 1) {
        const std::size_t at = base + __builtin_ctzll(bits);
        std::size_t next = n;
        if (at < 64 && (mask.low >> at) != 0) {
          next = at + __builtin_ctzll(mask.low >> at);
        } else if (mask.high >> (at < 64 ? 0 : at - 64) != 0) {
          const std::uint64_t high =
              at < 64 ? mask.high : mask.high >> (at - 64);
          next = (at < 64 ? 64 : at) + __builtin_ctzll(high);
        }
        add_non_empty(p + at, next - at);
      }
    };
    add_fields_from(0, starts.low);
    if (starts.high != 0) add_fields_from(64, starts.high);
    strings.commit();
    return;
  }
  const auto add = [&](const char *begin, std::size_t size)
      __attribute__((always_inline)) {
    if (size != 0) {
      add_non_empty(begin, size);
      return;
    }
    // An empty field is the substitute's bytes (EmptyFields::take), written
    // out here with a branch on the substitute's length, as this function
    // copies every field.
    const std::size_t subst = null_subst.size();
    if (subst <= kLocalCapacity) {
      strings.add_short_near_end(null_subst.data(), subst);
    } else {
      strings.add_long(null_subst.data(), subst);
    }
  };
  const char *begin = p;
  const auto add_fields_of = [&](const char *base, std::uint64_t bits)
      __attribute__((always_inline)) {
    for (; bits != 0; bits &= bits - 1) {
      const char *const at = base + __builtin_ctzll(bits);
      add(begin, static_cast<std::size_t>(at - begin));
      begin = at + 1;
    }
  };
  add_fields_of(p, mask.low);
  if (mask.high != 0) add_fields_of(p + 64, mask.high);
  add(begin, static_cast<std::size_t>(end - begin));
  strings.commit();
}

// Calls mark(d) with each byte of the set of `set_size` bytes at `set`
// broadcast to every lane of d: one loop over the set, the same few
// instructions a byte whatever the set's size, rather than code written out
// for each size (for_each_set_byte), which took split_views' short texts
// 32 KB. A set's repeated bytes are compared again, which changes nothing.
template <class Mark>
TESSERA_ALWAYS_INLINE void for_each_delimiter(const char *set,
                                              std::size_t set_size,
                                              Mark &mark) {
  for (std::size_t i = 0; i < set_size; ++i) mark(_mm_set1_epi8(set[i]));
}

TESSERA_ALWAYS_INLINE std::uint64_t hit_bits(__m128i hits) {
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// The delimiters of p[0..n-1], 1 <= n < kShortText, at a set of 1 to
// kShortSet bytes, as in ShortMask (`low`, `high`), reading nothing past
// the text: a view has no string's storage behind it. Under 16 bytes, the
// bytes are gathered into one register as set_lanes gathers a set's, and
// the marks moved back to the bytes they stand for (copied into a block of
// zeros instead, the text was read back by a load that waited on the
// copy's stores); up to 64, four loads that end within the text; beyond,
// the first 64 bytes and the last 64.
TESSERA_ALWAYS_INLINE std::pair<std::uint64_t, std::uint64_t> short_view_mask(
    const char *p, std::size_t n, const char *set, std::size_t set_size) {
  const auto load = [p](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
  };
  const auto hit = [](__m128i & hits, __m128i block, __m128i delimiter)
      __attribute__((always_inline)) {
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, delimiter));
  };
  if (n < 16) {
    const __m128i b0 = set_lanes(p, n);
    __m128i h0 = _mm_setzero_si128();
    auto mark = [&](__m128i d) __attribute__((always_inline)) {
      hit(h0, b0, d);
    };
    for_each_delimiter(set, set_size, mark);
    const std::uint64_t m = hit_bits(h0);
    if (n >= 8) return {(m & 0xFFU) | (m >> 8U) << (n - 8), 0};
    if (n >= 4) return {(m & 0xFU) | ((m >> 4U) & 0xFU) << (n - 4), 0};
    return {
        (m & 1U) | ((m >> 1U) & 1U) << (n / 2) | ((m >> 2U) & 1U) << (n - 1),
        0};
  }
  // Four blocks of 16 from `at`, or for a text under 64 bytes from 0, the
  // later ones moved back to end at its last byte.
  const std::size_t at = n < 64 ? 0 : n - 64;
  const std::size_t last = n < 64 ? n - 16 : at + 48;
  const std::size_t at1 = std::min(at + 16, last);
  const std::size_t at2 = std::min(at + 32, last);
  const __m128i b0 = load(at);
  const __m128i b1 = load(at1);
  const __m128i b2 = load(at2);
  const __m128i b3 = load(last);
  __m128i h0 = _mm_setzero_si128();
  __m128i h1 = h0;
  __m128i h2 = h0;
  __m128i h3 = h0;
  if (n < 64) {
    auto mark = [&](__m128i d) __attribute__((always_inline)) {
      hit(h0, b0, d);
      hit(h1, b1, d);
      hit(h2, b2, d);
      hit(h3, b3, d);
    };
    for_each_delimiter(set, set_size, mark);
    return {hit_bits(h0) | hit_bits(h1) << at1 | hit_bits(h2) << at2 |
                hit_bits(h3) << last,
            0};
  }
  const __m128i b4 = load(0);
  const __m128i b5 = load(16);
  const __m128i b6 = load(32);
  const __m128i b7 = load(48);
  __m128i h4 = h0;
  __m128i h5 = h0;
  __m128i h6 = h0;
  __m128i h7 = h0;
  auto mark = [&](__m128i d) __attribute__((always_inline)) {
    hit(h0, b0, d);
    hit(h1, b1, d);
    hit(h2, b2, d);
    hit(h3, b3, d);
    hit(h4, b4, d);
    hit(h5, b5, d);
    hit(h6, b6, d);
    hit(h7, b7, d);
  };
  for_each_delimiter(set, set_size, mark);
  const std::uint64_t low = hit_bits(h4) | hit_bits(h5) << 16U |
                            hit_bits(h6) << 32U | hit_bits(h7) << 48U;
  const std::uint64_t tail = hit_bits(h0) | hit_bits(h1) << 16U |
                             hit_bits(h2) << 32U | hit_bits(h3) << 48U;
  // Bit j of `tail` is byte n - 64 + j, in `high` when j >= 128 - n.
  return {low, (tail >> 1U) >> (127 - n)};
}

// The fields of a short text (as for split_short_text) as views into the
// empty `fields`, counted from the marks and written once. A text without a
// delimiter, the commonest call (a word), is one field appended.
TESSERA_ALWAYS_INLINE void split_short_views(
    std::string_view text, std::string_view tok, bool trim,
    std::string_view null_subst, std::vector<std::string_view> &fields) {
  const char *const p = text.data();
  const std::size_t n = text.size();
  const auto [low, high] = short_view_mask(p, n, tok.data(), tok.size());
  if ((low | high) == 0) {
    // From the registers that hold the text: a copy of the view itself was
    // read back from the stack with one load of both its halves, which
    // waited on their two stores.
    fields.emplace_back(p, n);
    return;
  }
  // The fields EmptyFields::kept_fields counts, written out as in
  // split_short_text; the high half's only where there is one.
  std::size_t count = 0;
  if (!trim) {
    count = popcount64(low) + (high != 0 ? popcount64(high) : 0) + 1;
  } else {
    // The bytes that start a field: not delimiters, after one or first.
    const std::uint64_t low_valid =
        n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    const std::uint64_t high_valid =
        n > 64 ? (std::uint64_t{1} << (n - 64)) - 1 : 0;
    count = popcount64(~low & low_valid & (low << 1U | 1U)) +
            (n > 64 ? popcount64(~high & high_valid & (high << 1U | low >> 63U))
                    : 0);
    if (count == 0) return;
  }
  std::string_view spare;
  ViewWriter views(room_for_views(fields, count), count, p, trim, null_subst,
                   &spare);
  views.end_fields(p, low);
  if (high != 0) views.end_fields(p + 64, high);
  views.finish(p + n);
}

}  // namespace tessera::tokenize_internal

#endif  // defined(__x86_64__)

#endif  // TESSERA_SRC_TOKENIZE_SHORT_TEXT_H_
