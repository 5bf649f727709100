// Copyright 2026 The tessera Authors.
//
// The tokenizer's scans and the building of its result, one entry point per
// instruction set. string_utils.cc binds `tokenize` to one of them, on x86-64
// through an indirect function; the tests include this header and call every
// entry point and every kernel the processor can execute, so a fault in a path
// this machine would not pick is still caught.
//
// A kernel classifies 64 bytes at a time: `mask64(p)` reads exactly p[0..63]
// and returns a word whose bit i is set when p[i] is a delimiter; `clear(p)`
// reads exactly p[0..kClearBytes-1] and tells whether none of them is one,
// which is how long runs without a delimiter are crossed. Everything above
// them (walking the bits, counting the fields ahead, building the strings)
// is shared, so a kernel for another instruction set is a class with those
// two methods and a constructor from a DelimiterSet, and an entry point that
// picks it by the shape of the set.
//
// A kernel's methods carry the target attribute of its instruction set; the
// shared templates are always inlined into the entry point, which carries the
// same attribute, so that the kernel is inlined there in turn. Nothing of an
// instruction set beyond the baseline runs before a resolver or a test has
// checked the processor for it.

#ifndef TESSERA_SRC_TOKENIZE_KERNELS_H_
#define TESSERA_SRC_TOKENIZE_KERNELS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/attributes.h"
#include "base/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define TESSERA_SSSE3 __attribute__((target("ssse3")))
#define TESSERA_AVX2 __attribute__((target("avx2,bmi")))
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace {

// The span a kernel's `clear(p)` tests at once: long delimiter-free runs are
// crossed this many bytes a step, with one test of the classifications taken
// together instead of a mask per 64 bytes.
constexpr std::size_t kClearBytes = 256;

// The delimiter set in the forms the kernels want: a flag per byte value, the
// distinct bytes in order of first appearance, and two nibble tables. Bit h
// of `lower_half[l]` is set when byte 16h + l (h < 8) is a delimiter, bit
// h - 8 of `upper_half[l]` when byte 16h + l (h >= 8) is, so that two table
// look-ups by the low nibble, one chosen by the top bit, and a test of the
// bit the high nibble names decide membership for any set. The row classes,
// the candidates of each low nibble and the runs of consecutive delimiters
// (further down) serve the kernels for sets of those shapes.
struct DelimiterSet {
  // Built on every call, so that splitting a short line at a few bytes pays
  // a few steps per delimiter and no pass over all 256 values: one loop
  // over the text of the set, then loops over its distinct bytes and the
  // rows it uses.
  explicit DelimiterSet(const std::string &tok) {
    clear_members();
    std::array<std::uint8_t, 16> sharing = {};
    // Bit l of rows[h] is set when byte 16h + l is a delimiter.
    std::array<unsigned, 16> rows = {};
    unsigned used_rows = 0;
    for (const char c : tok) {
      const auto b = static_cast<unsigned char>(c);
      if (member[b] != 0) continue;
      member[b] = 1;
      distinct[distinct_count++] = b;
      const unsigned high = b >> 4U;
      const unsigned low = b & 15U;
      auto &half = high < 8 ? lower_half : upper_half;
      half[low] = static_cast<std::uint8_t>(half[low] | 1U << (high & 7U));
      rows[high] |= 1U << low;
      used_rows |= 1U << high;
      if (sharing[low] == 0) first_candidate[low] = b;
      if (sharing[low] <= 1) second_candidate[low] = b;
      if (++sharing[low] == 2) {
        ++shared_nibbles;
        shared_second = b;
      }
      candidates = std::max<int>(candidates, sharing[low]);
      seven_bit = seven_bit && b < 0x80;
    }
    // The runs of consecutive delimiter values, counted around from 0xFF to
    // 0: lone bytes and longer runs, the first two of each kind kept. Each
    // delimiter is visited once or twice.
    for (int i = 0; i < distinct_count; ++i) {
      const unsigned b = distinct[i];
      if (member[(b - 1) & 255U] != 0) continue;  // not the first of its run
      unsigned size = 1;
      while (member[(b + size) & 255U] != 0) ++size;
      if (size == 1) {
        if (lone_runs < 2) lone_bytes[lone_runs] = static_cast<std::uint8_t>(b);
        ++lone_runs;
      } else {
        if (long_runs < 2) {
          long_firsts[long_runs] = static_cast<std::uint8_t>(b);
          long_sizes[long_runs] = static_cast<std::uint8_t>(size);
        }
        ++long_runs;
      }
    }
    // Rows of the byte table that hold the same low nibbles share a class;
    // with at most eight classes one bit each names them, and a byte is a
    // delimiter when the class of its row is among the classes of its low
    // nibble.
    std::array<unsigned, 8> class_rows = {};
    int classes = 0;
    for (; used_rows != 0; used_rows &= used_rows - 1) {
      const auto high = static_cast<unsigned>(__builtin_ctz(used_rows));
      int c = 0;
      while (c < classes && class_rows[c] != rows[high]) ++c;
      if (c == classes) {
        if (classes == 8) {
          classes_fit = false;
          return;
        }
        class_rows[classes++] = rows[high];
      }
      high_class[high] = static_cast<std::uint8_t>(1U << c);
      for (unsigned lows = rows[high]; lows != 0; lows &= lows - 1) {
        auto &cell = low_classes[__builtin_ctz(lows)];
        cell = static_cast<std::uint8_t>(cell | 1U << c);
      }
    }
    classes_fit = true;
  }

  // The flag per byte value, cleared with whole vector stores: a compiler
  // left to clear it as it likes picks a string instruction whose start-up
  // costs as much as the rest of a short set's building.
  void clear_members() {
#if defined(__x86_64__)
    for (std::size_t i = 0; i < member.size(); i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(member.data() + i),
                       _mm_setzero_si128());
    }
#else
    member.fill(0);
#endif
  }

  // Set by clear_members(); `distinct` is written before it is read.
  std::array<std::uint8_t, 256> member;
  std::array<unsigned char, 256> distinct;
  int distinct_count = 0;
  std::array<std::uint8_t, 16> lower_half = {};
  std::array<std::uint8_t, 16> upper_half = {};
  bool classes_fit = false;
  std::array<std::uint8_t, 16> high_class = {};
  std::array<std::uint8_t, 16> low_classes = {};
  // The most delimiters that share a low nibble, how many low nibbles are
  // shared, and the second candidate of the first of them to be shared (of
  // the only one, where one is).
  int candidates = 0;
  int shared_nibbles = 0;
  std::uint8_t shared_second = 0;
  // The candidates of each low nibble: the first two delimiters that end in
  // it. An unused place holds a byte that ends in another nibble, so that no
  // byte ever equals the candidate its own low nibble picks.
  static constexpr std::array<std::uint8_t, 16> kOtherNibble = {
      1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14};
  std::array<std::uint8_t, 16> first_candidate = kOtherNibble;
  std::array<std::uint8_t, 16> second_candidate = kOtherNibble;
  // Whether no delimiter is 0x80 or above.
  bool seven_bit = true;
  // The runs of consecutive delimiters, modulo 256, of one byte and longer;
  // none for a set of all 256.
  int lone_runs = 0;
  int long_runs = 0;
  std::array<std::uint8_t, 2> lone_bytes = {};
  std::array<std::uint8_t, 2> long_firsts = {};
  std::array<std::uint8_t, 2> long_sizes = {};
};

// Any set on any processor: one table look-up per byte.
class TableKernel {
 public:
  explicit TableKernel(const DelimiterSet &set) : member_(set.member.data()) {}
  [[nodiscard]] std::uint64_t mask64(const char *p) const {
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 64; ++i) {
      mask |= std::uint64_t{member_[static_cast<unsigned char>(p[i])]} << i;
    }
    return mask;
  }
  [[nodiscard]] bool clear(const char *p) const {
    unsigned any = 0;
    for (std::size_t i = 0; i < kClearBytes; ++i) {
      any |= member_[static_cast<unsigned char>(p[i])];
    }
    return any == 0;
  }

 private:
  const std::uint8_t *member_;
};

#if defined(__x86_64__)

// Whether none of the kClearBytes bytes at `p` is a delimiter, for a kernel
// whose `found(q)` is non-zero in exactly the delimiter bytes of the 16 bytes
// at q. Two ORs run side by side and the loop is unrolled, so that the steps
// wait neither on one chain nor on a taken branch each.
template <class Kernel>
TESSERA_ALWAYS_INLINE bool sse_clear(const Kernel &kernel, const char *p) {
  __m128i even = kernel.found(p);
  __m128i odd = kernel.found(p + 16);
#pragma GCC unroll 16
  for (std::size_t i = 32; i < kClearBytes; i += 32) {
    even = _mm_or_si128(even, kernel.found(p + i));
    odd = _mm_or_si128(odd, kernel.found(p + i + 16));
  }
  const __m128i none =
      _mm_cmpeq_epi8(_mm_or_si128(even, odd), _mm_setzero_si128());
  return _mm_movemask_epi8(none) == 0xFFFF;
}

// The mask of the 16 bytes at `p` from the kernel's `found`.
template <class Kernel>
TESSERA_ALWAYS_INLINE std::uint64_t sse_mask16(const Kernel &kernel,
                                               const char *p) {
  const __m128i outside = _mm_cmpeq_epi8(kernel.found(p), _mm_setzero_si128());
  return ~static_cast<std::uint32_t>(_mm_movemask_epi8(outside)) & 0xFFFFU;
}

// kSize (1 to 4) distinct delimiters, one 16-byte compare per delimiter.
// SSE2 is part of every x86-64 processor.
template <int kSize>
class Sse2Compare {
 public:
  explicit Sse2Compare(const DelimiterSet &set) {
    for (int i = 0; i < kSize; ++i) {
      delim_[i] = _mm_set1_epi8(static_cast<char>(set.distinct[i]));
    }
  }
  [[nodiscard]] std::uint64_t mask64(const char *p) const {
    return mask16(p) | mask16(p + 16) << 16U | mask16(p + 32) << 32U |
           mask16(p + 48) << 48U;
  }
  [[nodiscard]] bool clear(const char *p) const { return sse_clear(*this, p); }
  // All ones in the delimiter bytes of the 16 bytes at `p`.
  [[nodiscard]] __m128i found(const char *p) const {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i hits = _mm_cmpeq_epi8(block, delim_[0]);
    for (int i = 1; i < kSize; ++i) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, delim_[i]));
    }
    return hits;
  }

 private:
  [[nodiscard]] std::uint64_t mask16(const char *p) const {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(found(p)));
  }
  // A plain array: as a template argument __m128i would lose its vector
  // attributes.
  __m128i delim_[kSize];  // NOLINT(modernize-avoid-c-arrays)
};

// Any set, by the nibble tables: per 16 bytes two look-ups of the row, one
// of the bit, a test and a move of the mask, whatever the size of the set.
class Ssse3Nibble {
 public:
  TESSERA_SSSE3 explicit Ssse3Nibble(const DelimiterSet &set)
      : lower_(load(set.lower_half.data())),
        upper_(load(set.upper_half.data())),
        bit_(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64,
                           -128)) {}
  [[nodiscard]] TESSERA_SSSE3 std::uint64_t mask64(const char *p) const {
    return sse_mask16(*this, p) | sse_mask16(*this, p + 16) << 16U |
           sse_mask16(*this, p + 32) << 32U | sse_mask16(*this, p + 48) << 48U;
  }
  [[nodiscard]] TESSERA_SSSE3 bool clear(const char *p) const {
    return sse_clear(*this, p);
  }
  // Non-zero in the delimiter bytes of the 16 bytes at `p`: the bit the high
  // nibble names in the row the low nibble picks.
  [[nodiscard]] TESSERA_SSSE3 __m128i found(const char *p) const {
    const __m128i block = load(p);
    // A shuffle yields zero where the index has its top bit set, so each
    // table answers only for its own half of the byte values.
    const __m128i row = _mm_or_si128(
        _mm_shuffle_epi8(lower_, block),
        _mm_shuffle_epi8(upper_, _mm_xor_si128(block, _mm_set1_epi8(-128))));
    const __m128i high =
        _mm_and_si128(_mm_srli_epi16(block, 4), _mm_set1_epi8(15));
    return _mm_and_si128(row, _mm_shuffle_epi8(bit_, high));
  }

 private:
  TESSERA_SSSE3 static __m128i load(const void *p) {
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
  }
  __m128i lower_;
  __m128i upper_;
  __m128i bit_;
};

// The 32 bytes at `p`, read once into a register. Left to itself the
// compiler folds the load into each instruction that uses the block, so that
// a kernel testing it twice or more reads it as many times, and reads are
// what bound these loops.
TESSERA_AVX2 TESSERA_ALWAYS_INLINE __m256i load_once(const char *p) {
  __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  asm("" : "+x"(block));
  return block;
}

// As sse_clear, for kernels whose `found` covers 32 bytes.
template <class Kernel>
TESSERA_AVX2 TESSERA_ALWAYS_INLINE bool avx2_clear(const Kernel &kernel,
                                                   const char *p) {
  __m256i even = kernel.found(p);
  __m256i odd = kernel.found(p + 32);
#pragma GCC unroll 8
  for (std::size_t i = 64; i < kClearBytes; i += 64) {
    // Each step taken in order: scheduled all at once its values outnumber
    // the registers, and the spills cost more reads and writes than the
    // processor's own reordering needs.
    asm("" : "+x"(even), "+x"(odd));
    even = _mm256_or_si256(even, kernel.found(p + i));
    odd = _mm256_or_si256(odd, kernel.found(p + i + 32));
  }
  const __m256i any = _mm256_or_si256(even, odd);
  return _mm256_testz_si256(any, any) != 0;
}

// The two methods of every AVX2 kernel, from the `found(p)` of `Kernel`:
// all ones in the delimiter bytes of 32 bytes when kAllOnes (compares), any
// non-zero value there otherwise (table look-ups), which one more compare
// turns into a mask.
template <class Kernel, bool kAllOnes>
class Avx2Kernel {
 public:
  [[nodiscard]] TESSERA_AVX2 std::uint64_t mask64(const char *p) const {
    return mask32(p) | mask32(p + 32) << 32U;
  }
  [[nodiscard]] TESSERA_AVX2 bool clear(const char *p) const {
    return avx2_clear(kernel(), p);
  }

 private:
  [[nodiscard]] const Kernel &kernel() const {
    return static_cast<const Kernel &>(*this);
  }
  [[nodiscard]] TESSERA_AVX2 TESSERA_ALWAYS_INLINE std::uint64_t mask32(
      const char *p) const {
    const __m256i found = kernel().found(p);
    if (kAllOnes) {
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
    }
    const __m256i outside = _mm256_cmpeq_epi8(found, _mm256_setzero_si256());
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(outside)) &
           0xFFFFFFFFU;
  }
};

// kSize (1 to 3) distinct delimiters, one 32-byte compare per delimiter.
template <int kSize>
class Avx2Compare : public Avx2Kernel<Avx2Compare<kSize>, true> {
 public:
  TESSERA_AVX2 explicit Avx2Compare(const DelimiterSet &set) {
    for (int i = 0; i < kSize; ++i) {
      delim_[i] = _mm256_set1_epi8(static_cast<char>(set.distinct[i]));
    }
  }
  // All ones in the delimiter bytes of the 32 bytes at `p`.
  [[nodiscard]] TESSERA_AVX2 __m256i found(const char *p) const {
    const __m256i block =
        kSize == 1 ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p))
                   : load_once(p);
    __m256i hits = _mm256_cmpeq_epi8(block, delim_[0]);
    for (int i = 1; i < kSize; ++i) {
      hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(block, delim_[i]));
    }
    return hits;
  }

 private:
  __m256i delim_[kSize];  // NOLINT(modernize-avoid-c-arrays)
};

// A 16-byte table in both lanes: the 32-byte shuffle looks up within each
// lane.
TESSERA_AVX2 inline __m256i load_twice(const void *p) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(static_cast<const __m128i *>(p)));
}

// The nibble tables 32 bytes at a time; the shuffle looks up within each
// 16-byte lane, so both lanes hold the same tables.
class Avx2Nibble : public Avx2Kernel<Avx2Nibble, false> {
 public:
  TESSERA_AVX2 explicit Avx2Nibble(const DelimiterSet &set)
      : lower_(load_twice(set.lower_half.data())),
        upper_(load_twice(set.upper_half.data())),
        bit_(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32,
                              64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                              8, 16, 32, 64, -128)) {}
  // Non-zero in the delimiter bytes of the 32 bytes at `p`.
  [[nodiscard]] TESSERA_AVX2 __m256i found(const char *p) const {
    const __m256i block = load_once(p);
    const __m256i row = _mm256_or_si256(
        _mm256_shuffle_epi8(lower_, block),
        _mm256_shuffle_epi8(upper_,
                            _mm256_xor_si256(block, _mm256_set1_epi8(-128))));
    const __m256i high =
        _mm256_and_si256(_mm256_srli_epi16(block, 4), _mm256_set1_epi8(15));
    return _mm256_and_si256(row, _mm256_shuffle_epi8(bit_, high));
  }

 private:
  __m256i lower_;
  __m256i upper_;
  __m256i bit_;
};

// The index of a candidates look-up: the low nibble. For a seven-bit set the
// byte itself serves, one operation fewer: the shuffle gives zero for a byte
// of 0x80 or above, and zero equals no such byte.
template <bool kSevenBit>
TESSERA_AVX2 TESSERA_ALWAYS_INLINE __m256i candidate_index(__m256i block) {
  return kSevenBit ? block : _mm256_and_si256(block, _mm256_set1_epi8(15));
}

// Sets in which at most kShared delimiters (1 or 2) end in each low nibble:
// a byte is a delimiter when it equals one of the candidates its low nibble
// picks, so one look-up and one compare per candidate table decide it.
template <int kShared, bool kSevenBit = false>
class Avx2Candidates
    : public Avx2Kernel<Avx2Candidates<kShared, kSevenBit>, true> {
 public:
  TESSERA_AVX2 explicit Avx2Candidates(const DelimiterSet &set)
      : first_(load_twice(set.first_candidate.data())),
        second_(load_twice(set.second_candidate.data())) {}
  // All ones in the delimiter bytes of the 32 bytes at `p`.
  [[nodiscard]] TESSERA_AVX2 __m256i found(const char *p) const {
    const __m256i block = load_once(p);
    const __m256i low = candidate_index<kSevenBit>(block);
    __m256i hits = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(first_, low), block);
    if (kShared == 2) {
      hits = _mm256_or_si256(
          hits, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(second_, low), block));
    }
    return hits;
  }

  // Whether the kernel classifies `set` exactly.
  static bool fits(const DelimiterSet &set) {
    return set.candidates <= kShared && (set.seven_bit || !kSevenBit);
  }

 private:
  __m256i first_;
  __m256i second_;
};

// Sets in which one low nibble holds two delimiters and every other at most
// one (",;|\t", " \t,;|:"): the first candidates, and a compare with the one
// second candidate, a look-up fewer than two tables.
template <bool kSevenBit>
class Avx2CandidatesPlusOne
    : public Avx2Kernel<Avx2CandidatesPlusOne<kSevenBit>, true> {
 public:
  TESSERA_AVX2 explicit Avx2CandidatesPlusOne(const DelimiterSet &set)
      : first_(load_twice(set.first_candidate.data())),
        second_(_mm256_set1_epi8(static_cast<char>(set.shared_second))) {}
  // All ones in the delimiter bytes of the 32 bytes at `p`.
  [[nodiscard]] TESSERA_AVX2 __m256i found(const char *p) const {
    const __m256i block = load_once(p);
    const __m256i first =
        _mm256_shuffle_epi8(first_, candidate_index<kSevenBit>(block));
    return _mm256_or_si256(_mm256_cmpeq_epi8(first, block),
                           _mm256_cmpeq_epi8(second_, block));
  }

  // Whether the kernel classifies `set` exactly.
  static bool fits(const DelimiterSet &set) {
    return set.candidates == 2 && set.shared_nibbles == 1 &&
           (set.seven_bit || !kSevenBit);
  }

 private:
  __m256i first_;
  __m256i second_;
};

// Sets whose byte table has at most eight distinct rows (every set of up to
// eight bytes, and most punctuation sets): one look-up by each nibble and a
// test, a shuffle and two operations fewer per 32 bytes than the tables
// above.
class Avx2Classes : public Avx2Kernel<Avx2Classes, false> {
 public:
  TESSERA_AVX2 explicit Avx2Classes(const DelimiterSet &set)
      : high_(load_twice(set.high_class.data())),
        low_(load_twice(set.low_classes.data())) {}
  // Non-zero in the delimiter bytes of the 32 bytes at `p`: the classes the
  // byte's row and its low nibble have in common.
  [[nodiscard]] TESSERA_AVX2 __m256i found(const char *p) const {
    const __m256i block = load_once(p);
    const __m256i nibble = _mm256_set1_epi8(15);
    const __m256i low = _mm256_and_si256(block, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble);
    return _mm256_and_si256(_mm256_shuffle_epi8(low_, low),
                            _mm256_shuffle_epi8(high_, high));
  }

  // Whether the kernel classifies `set` exactly.
  static bool fits(const DelimiterSet &set) { return set.classes_fit; }

 private:
  __m256i high_;
  __m256i low_;
};

// Sets made of kLone lone bytes and kLong runs of consecutive values (a
// range of control characters, of bytes from 0x80 up): a compare per lone
// byte, and per run an addition that moves its first value to -128 and a
// signed compare with -128 plus its size. One run of any length takes two
// operations per 32 bytes, fewer than any table.
template <int kLone, int kLong>
class Avx2Runs : public Avx2Kernel<Avx2Runs<kLone, kLong>, true> {
 public:
  TESSERA_AVX2 explicit Avx2Runs(const DelimiterSet &set) {
    for (int i = 0; i < kLone; ++i) {
      lone_[i] = _mm256_set1_epi8(static_cast<char>(set.lone_bytes[i]));
    }
    for (int i = 0; i < kLong; ++i) {
      shift_[i] =
          _mm256_set1_epi8(static_cast<char>(0x80 - set.long_firsts[i]));
      bound_[i] = _mm256_set1_epi8(static_cast<char>(0x80 + set.long_sizes[i]));
    }
  }
  // All ones in the delimiter bytes of the 32 bytes at `p`.
  [[nodiscard]] TESSERA_AVX2 __m256i found(const char *p) const {
    const __m256i block = load_once(p);
    __m256i hits = run_hits(block, 0);
    for (int i = 1; i < kLong; ++i) {
      hits = _mm256_or_si256(hits, run_hits(block, i));
    }
    for (int i = 0; i < kLone; ++i) {
      hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(block, lone_[i]));
    }
    return hits;
  }

  // Whether the kernel classifies `set` exactly.
  static bool fits(const DelimiterSet &set) {
    return set.lone_runs == kLone && set.long_runs == kLong;
  }

 private:
  static_assert(kLong >= 1 && kLong <= 2 && kLone <= 2, "one or two runs");
  [[nodiscard]] TESSERA_AVX2 __m256i run_hits(__m256i block, int i) const {
    return _mm256_cmpgt_epi8(bound_[i], _mm256_add_epi8(block, shift_[i]));
  }

  __m256i lone_[std::max(kLone, 1)];  // NOLINT(modernize-avoid-c-arrays)
  __m256i shift_[kLong];              // NOLINT(modernize-avoid-c-arrays)
  __m256i bound_[kLong];              // NOLINT(modernize-avoid-c-arrays)
};

#endif  // defined(__x86_64__)

#if defined(__aarch64__)

// NEON has no move of one bit per byte into a general register: each byte
// of a compare result keeps the bit of its place within 8 bytes, and three
// rounds of pairwise additions sum the 64 bytes into the 8 bytes of the mask.
TESSERA_ALWAYS_INLINE std::uint64_t neon_mask64(uint8x16_t m0, uint8x16_t m1,
                                                uint8x16_t m2, uint8x16_t m3) {
  const uint8x16_t bit =
      vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201ULL));
  const uint8x16_t m01 = vpaddq_u8(vandq_u8(m0, bit), vandq_u8(m1, bit));
  const uint8x16_t m23 = vpaddq_u8(vandq_u8(m2, bit), vandq_u8(m3, bit));
  const uint8x16_t m0123 = vpaddq_u8(m01, m23);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(m0123, m0123)), 0);
}

// The mask of the 64 bytes at `p` by the kernel's `hits`, which marks the
// delimiters of 16 bytes with all ones.
template <class Kernel>
TESSERA_ALWAYS_INLINE std::uint64_t neon_mask64(const Kernel &kernel,
                                                const char *p) {
  const auto *u = reinterpret_cast<const std::uint8_t *>(p);
  return neon_mask64(kernel.hits(vld1q_u8(u)), kernel.hits(vld1q_u8(u + 16)),
                     kernel.hits(vld1q_u8(u + 32)),
                     kernel.hits(vld1q_u8(u + 48)));
}

// Whether none of the kClearBytes bytes at `p` is a delimiter, by the
// kernel's `hits`, two ORs side by side as on x86-64.
template <class Kernel>
TESSERA_ALWAYS_INLINE bool neon_clear(const Kernel &kernel, const char *p) {
  const auto *u = reinterpret_cast<const std::uint8_t *>(p);
  uint8x16_t even = kernel.hits(vld1q_u8(u));
  uint8x16_t odd = kernel.hits(vld1q_u8(u + 16));
#pragma GCC unroll 16
  for (std::size_t i = 32; i < kClearBytes; i += 32) {
    even = vorrq_u8(even, kernel.hits(vld1q_u8(u + i)));
    odd = vorrq_u8(odd, kernel.hits(vld1q_u8(u + i + 16)));
  }
  return vmaxvq_u8(vorrq_u8(even, odd)) == 0;
}

// kSize (1 to 4) distinct delimiters, one 16-byte compare per delimiter.
// NEON is part of every aarch64 processor.
template <int kSize>
class NeonCompare {
 public:
  explicit NeonCompare(const DelimiterSet &set) {
    for (int i = 0; i < kSize; ++i) delim_[i] = vdupq_n_u8(set.distinct[i]);
  }
  [[nodiscard]] std::uint64_t mask64(const char *p) const {
    return neon_mask64(*this, p);
  }
  [[nodiscard]] bool clear(const char *p) const { return neon_clear(*this, p); }
  [[nodiscard]] uint8x16_t hits(uint8x16_t block) const {
    uint8x16_t hits = vceqq_u8(block, delim_[0]);
    for (int i = 1; i < kSize; ++i) {
      hits = vorrq_u8(hits, vceqq_u8(block, delim_[i]));
    }
    return hits;
  }

 private:
  std::array<uint8x16_t, kSize> delim_;
};

// Any set, by the nibble tables: per 16 bytes one look-up of the row in both
// tables at once, one of the bit and a test, whatever the size of the set.
class NeonNibble {
 public:
  explicit NeonNibble(const DelimiterSet &set)
      : rows_{{vld1q_u8(set.lower_half.data()),
               vld1q_u8(set.upper_half.data())}},
        bit_(vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201ULL))) {}
  [[nodiscard]] std::uint64_t mask64(const char *p) const {
    return neon_mask64(*this, p);
  }
  [[nodiscard]] bool clear(const char *p) const { return neon_clear(*this, p); }
  [[nodiscard]] uint8x16_t hits(uint8x16_t block) const {
    // The row's index is the low nibble, plus 16 for the upper half of the
    // byte values: the top bit moved down to bit 4.
    const uint8x16_t index =
        vbslq_u8(vdupq_n_u8(15), block, vshrq_n_u8(block, 3));
    const uint8x16_t bit = vqtbl1q_u8(bit_, vshrq_n_u8(block, 4));
    return vtstq_u8(vqtbl2q_u8(rows_, index), bit);
  }

 private:
  uint8x16x2_t rows_;
  uint8x16_t bit_;
};

#endif  // defined(__aarch64__)

// The mask of the last `n` (1 to 63) bytes of the text at `p`: they are
// copied into a block of zeros so that the kernel reads nothing past the
// text, and the bits past its end are cleared.
template <class Kernel>
TESSERA_ALWAYS_INLINE std::uint64_t tail_mask64(const Kernel &kernel,
                                                const char *p, std::size_t n) {
  alignas(64) std::array<char, 64> block = {};
  std::memcpy(block.data(), p, n);
  return kernel.mask64(block.data()) & ((std::uint64_t{1} << n) - 1);
}

// Written out rather than a builtin, which without the instruction may
// become a library call; compilers turn this form into the instruction
// where the target has it.
TESSERA_ALWAYS_INLINE unsigned popcount64(std::uint64_t x) {
  x -= (x >> 1U) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2U) & 0x3333333333333333ULL);
  x = (x + (x >> 4U)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56U);
}

// The number of fields that [p, end) gives when a field starts at `p`: one
// more than its delimiters, or with `trim` the runs of bytes between them.
template <class Kernel>
TESSERA_ALWAYS_INLINE std::size_t count_fields(const Kernel &kernel,
                                               const char *p, const char *end,
                                               bool trim) {
  std::size_t delimiters = 0;
  std::size_t starts = 0;
  std::uint64_t before = 1;  // whether the byte before p ends a field
  const auto add = [&](std::uint64_t mask, std::uint64_t valid) {
    delimiters += popcount64(mask);
    starts += popcount64(~mask & valid & (mask << 1U | before));
    before = mask >> 63U;
  };
  for (; end - p >= 64; p += 64) add(kernel.mask64(p), ~std::uint64_t{0});
  if (p != end) {
    const auto n = static_cast<std::size_t>(end - p);
    add(tail_mask64(kernel, p, n), (std::uint64_t{1} << n) - 1);
  }
  return trim ? starts : delimiters + 1;
}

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
        batch_begin_(src.data()) {}

  // Ends the current field at the delimiter `at`; true when the batch is
  // full and must be flushed before the next field ends.
  TESSERA_ALWAYS_INLINE bool end_field(const char *at) {
    if (at != field_begin_ || !trim_) {
      pending_[count_].begin = field_begin_;
      pending_[count_].size = static_cast<std::size_t>(at - field_begin_);
      ++count_;
    }
    field_begin_ = at + 1;
    return count_ == kBatch ||
           static_cast<std::size_t>(at - batch_begin_) >= kBatchBytes;
  }

  // Whether the rest of the text should be counted before the full batch
  // ending at `at` is flushed: once, when the batch was dense.
  [[nodiscard]] bool wants_count(const char *at) const {
    return !counted_ && count_ == kBatch &&
           static_cast<std::size_t>(at - batch_begin_) < kBatch * kDenseField;
  }
  // The rest of the text, from the current field on, gives `rest` fields.
  void reserve_exactly(std::size_t rest) {
    out_->reserve(out_->size() + count_ + rest);
    counted_ = true;
  }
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
  // it: a full batch is always flushed. Flattened as flush() is.
  __attribute__((flatten)) void finish() {
    if (text_end_ != field_begin_ || !trim_) {
      pending_[count_].begin = field_begin_;
      pending_[count_].size =
          static_cast<std::size_t>(text_end_ - field_begin_);
      ++count_;
    }
    const std::size_t needed = out_->size() + count_;
    if (needed > out_->capacity()) out_->reserve(needed);
    move_pending();
  }

 private:
  struct Field {
    const char *begin;
    std::size_t size;
  };

  void move_pending() {
    for (std::size_t i = 0; i < count_; ++i) {
      const Field &f = pending_[i];
      if (f.size == 0) {
        out_->push_back(null_subst_);
      } else if (f.size < 16 &&
                 static_cast<std::size_t>(text_end_ - f.begin) >= 14) {
        // A short field is made by a copy of fixed length, which needs no
        // branch on its size, and then cut; the 15 bytes read lie within
        // the text and its terminating NUL.
        out_->emplace_back(f.begin, 15);
        out_->back().resize(f.size);
      } else if (f.size < kPiece || f.size > kPieces * kPiece) {
        out_->emplace_back(f.begin, f.size);
      } else {
        append_long(f);
      }
    }
    count_ = 0;
  }

  // A long field is reserved exactly and appended in pieces of at most
  // kPiece bytes.
  __attribute__((noinline)) void append_long(const Field &f) {
    std::string &s = out_->emplace_back();
    s.reserve(f.size);
    for (std::size_t done = 0; done < f.size; done += kPiece) {
      s.append(f.begin + done, std::min(kPiece, f.size - done));
    }
  }

  const char *const text_end_;
  const bool trim_;
  const std::string &null_subst_;
  std::vector<std::string> *const out_;
  const char *field_begin_;
  const char *batch_begin_;
  bool counted_ = false;
  std::size_t count_ = 0;
  std::array<Field, kBatch> pending_;
};

// Ends a field at each delimiter bit of `mask`, for the block at `p`, and
// flushes each batch that fills, counting the rest of the text first when the
// batch was dense.
template <class Kernel>
TESSERA_ALWAYS_INLINE void end_fields(const Kernel &kernel, const char *p,
                                      std::uint64_t mask,
                                      FieldCollector &fields) {
  while (mask != 0) {
    const char *at = p + __builtin_ctzll(mask);
    mask &= mask - 1;
    if (fields.end_field(at)) {
      if (fields.wants_count(at)) {
        fields.reserve_exactly(count_fields(kernel, fields.field_begin(),
                                            fields.text_end(), fields.trim()));
      }
      fields.flush();
    }
  }
}

// Splits `src` at the delimiters `kernel` finds and appends the fields to
// `out`, which is empty.
template <class Kernel>
TESSERA_ALWAYS_INLINE void split_with(const Kernel &kernel,
                                      const std::string &src, bool trim,
                                      const std::string &null_subst,
                                      std::vector<std::string> *out) {
  FieldCollector fields(src, trim, null_subst, out);
  const char *p = src.data();
  const char *const end = p + src.size();
  // The end of the last step found to hold a delimiter: up to there the
  // text is scanned 64 bytes at a time, not tested again step by step.
  const char *holds_delimiter = p;
  for (; end - p >= 64; p += 64) {
    const std::uint64_t mask = kernel.mask64(p);
    if (mask != 0) {
      end_fields(kernel, p, mask, fields);
      continue;
    }
    if (p + 64 < holds_delimiter) continue;
    // A field has just run through 64 bytes: the rest of it is crossed
    // kClearBytes a step while no delimiter is in sight, and the step that
    // holds one is scanned 64 bytes at a time.
    while (static_cast<std::size_t>(end - p) >= 64 + kClearBytes) {
      if (!kernel.clear(p + 64)) {
        holds_delimiter = p + 64 + kClearBytes;
        break;
      }
      p += kClearBytes;
    }
  }
  if (p != end) {
    end_fields(kernel, p,
               tail_mask64(kernel, p, static_cast<std::size_t>(end - p)),
               fields);
  }
  fields.finish();
}

// The entry points, by instruction set. Each splits a non-empty `src` at a
// non-empty `set` into the empty `out`.
using SplitFunction = void (*)(const std::string &src, const DelimiterSet &set,
                               bool trim, const std::string &null_subst,
                               std::vector<std::string> *out);

// Every processor: the table look-up.
inline void split_portable(const std::string &src, const DelimiterSet &set,
                           bool trim, const std::string &null_subst,
                           std::vector<std::string> *out) {
  split_with(TableKernel(set), src, trim, null_subst, out);
}

#if defined(__x86_64__)

// 16-byte compares for up to four delimiters, `Wide` beyond.
template <class Wide>
TESSERA_ALWAYS_INLINE void split_sse(const std::string &src,
                                     const DelimiterSet &set, bool trim,
                                     const std::string &null_subst,
                                     std::vector<std::string> *out) {
  switch (set.distinct_count) {
    case 1:
      return split_with(Sse2Compare<1>(set), src, trim, null_subst, out);
    case 2:
      return split_with(Sse2Compare<2>(set), src, trim, null_subst, out);
    case 3:
      return split_with(Sse2Compare<3>(set), src, trim, null_subst, out);
    case 4:
      return split_with(Sse2Compare<4>(set), src, trim, null_subst, out);
    default:
      return split_with(Wide(set), src, trim, null_subst, out);
  }
}

// Every x86-64 processor: beyond four delimiters, the table look-up.
inline void split_sse2(const std::string &src, const DelimiterSet &set,
                       bool trim, const std::string &null_subst,
                       std::vector<std::string> *out) {
  split_sse<TableKernel>(src, set, trim, null_subst, out);
}

// SSSE3: beyond four delimiters, the nibble tables.
TESSERA_SSSE3 inline void split_ssse3(const std::string &src,
                                      const DelimiterSet &set, bool trim,
                                      const std::string &null_subst,
                                      std::vector<std::string> *out) {
  split_sse<Ssse3Nibble>(src, set, trim, null_subst, out);
}

// Splits with the first of `Kernel, Others...` that fits the set; the last
// one takes any set.
template <class Kernel, class... Others>
TESSERA_AVX2 TESSERA_ALWAYS_INLINE void split_with_first_fit(
    const std::string &src, const DelimiterSet &set, bool trim,
    const std::string &null_subst, std::vector<std::string> *out) {
  if constexpr (sizeof...(Others) != 0) {
    if (!Kernel::fits(set)) {
      return split_with_first_fit<Others...>(src, set, trim, null_subst, out);
    }
  }
  split_with(Kernel(set), src, trim, null_subst, out);
}

// AVX2 (with BMI1, which every AVX2 processor has): a range test for runs of
// consecutive values, 32-byte compares up to three delimiters, where they
// cost less than the tables; candidates and classes where the set has few
// enough of them, the nibble tables beyond.
TESSERA_AVX2 inline void split_avx2(const std::string &src,
                                    const DelimiterSet &set, bool trim,
                                    const std::string &null_subst,
                                    std::vector<std::string> *out) {
  // A run of consecutive values takes two operations per 32 bytes however
  // long it is, fewer than the compares of two or three bytes.
  if (set.distinct_count > 1 && Avx2Runs<0, 1>::fits(set)) {
    return split_with(Avx2Runs<0, 1>(set), src, trim, null_subst, out);
  }
  switch (set.distinct_count) {
    case 1:
      return split_with(Avx2Compare<1>(set), src, trim, null_subst, out);
    case 2:
      return split_with(Avx2Compare<2>(set), src, trim, null_subst, out);
    case 3:
      return split_with(Avx2Compare<3>(set), src, trim, null_subst, out);
    default:
      // The kernels in order of the operations each takes per 32 bytes: 3,
      // 4, 4, 5, 5, 5, 6, 6 and 8.
      return split_with_first_fit<
          Avx2Candidates<1>, Avx2Runs<1, 1>, Avx2CandidatesPlusOne<true>,
          Avx2CandidatesPlusOne<false>, Avx2Runs<0, 2>, Avx2Candidates<2, true>,
          Avx2Candidates<2>, Avx2Classes, Avx2Nibble>(src, set, trim,
                                                      null_subst, out);
  }
}

#endif  // defined(__x86_64__)

#if defined(__aarch64__)

// Every aarch64 processor: compares for up to four delimiters, the table
// look-up beyond. NeonNibble classifies any set as well, but timed under
// qemu-aarch64 its whole split is slower than the byte table's, so it is not
// taken here until it has been timed on Arm hardware; the tests check it.
inline void split_neon(const std::string &src, const DelimiterSet &set,
                       bool trim, const std::string &null_subst,
                       std::vector<std::string> *out) {
  switch (set.distinct_count) {
    case 1:
      return split_with(NeonCompare<1>(set), src, trim, null_subst, out);
    case 2:
      return split_with(NeonCompare<2>(set), src, trim, null_subst, out);
    case 3:
      return split_with(NeonCompare<3>(set), src, trim, null_subst, out);
    case 4:
      return split_with(NeonCompare<4>(set), src, trim, null_subst, out);
    default:
      return split_with(TableKernel(set), src, trim, null_subst, out);
  }
}

#endif  // defined(__aarch64__)

// What the entry points beyond SSE2 need of the processor, for the resolver
// and for the tests alike.
#if defined(__x86_64__)
TESSERA_RESOLVER inline bool runs_ssse3(const CpuFeatures &cpu) {
  return cpu.ssse3;
}
TESSERA_RESOLVER inline bool runs_avx2(const CpuFeatures &cpu) {
  return cpu.avx2 && cpu.bmi1;
}
#endif

// Every entry point, and whether this processor can execute it: the tests
// and the fuzzer run each one that it can.
struct SplitPath {
  const char *name;
  SplitFunction split;
  bool runnable;
};

inline std::vector<SplitPath> split_paths() {
#if defined(__x86_64__)
  const CpuFeatures cpu = cpu_features();
  return {{"portable", split_portable, true},
          {"sse2", split_sse2, true},
          {"ssse3", split_ssse3, runs_ssse3(cpu)},
          {"avx2", split_avx2, runs_avx2(cpu)}};
#elif defined(__aarch64__)
  return {{"portable", split_portable, true}, {"neon", split_neon, true}};
#else
  return {{"portable", split_portable, true}};
#endif
}

}  // namespace

#endif  // TESSERA_SRC_TOKENIZE_KERNELS_H_
