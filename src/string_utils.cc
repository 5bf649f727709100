// Copyright 2026 The tessera Authors.

#include "tessera/string_utils.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export.h"

namespace {

// Fields are gathered as (begin, end) pairs in a small buffer on the stack and
// moved into the result a batch at a time. A text with no more fields than
// one batch is reserved exactly once; for a longer text the first batch shows
// the density of fields, and the result is reserved for the whole text from
// it, so the vector of strings is rarely moved while it grows.
class FieldCollector {
 public:
  FieldCollector(const std::string &src, bool trim,
                 const std::string &null_subst, std::vector<std::string> *out)
      : text_begin_(src.data()),
        text_size_(src.size()),
        trim_(trim),
        null_subst_(null_subst),
        out_(out),
        field_begin_(src.data()) {}

  // Ends the current field at the delimiter `at`.
  inline void delimiter(const char *at) {
    if (at != field_begin_ || !trim_) {
      pending_[count_].begin = field_begin_;
      pending_[count_].end = at;
      if (++count_ == kBatch) flush(at + 1);
    }
    field_begin_ = at + 1;
  }

  // Ends the last field at the end of the text and moves every pending field
  // into the result. There is room for it: a full batch is always flushed.
  void finish() {
    const char *const text_end = text_begin_ + text_size_;
    if (text_end != field_begin_ || !trim_) {
      pending_[count_].begin = field_begin_;
      pending_[count_].end = text_end;
      ++count_;
    }
    flush(nullptr);
  }

 private:
  static constexpr std::size_t kBatch = 256;

  struct Field {
    const char *begin;
    const char *end;
  };

  // Moves the pending fields into the result. `scanned_to` is how far the
  // scan has read, or null once the whole text has been read.
  void flush(const char *scanned_to) {
    const std::size_t needed = out_->size() + count_;
    if (needed > out_->capacity())
      out_->reserve(capacity_for(needed, scanned_to));
    for (std::size_t i = 0; i < count_; ++i) {
      const Field &f = pending_[i];
      if (f.begin == f.end) {
        out_->push_back(null_subst_);
      } else {
        out_->emplace_back(f.begin, static_cast<std::size_t>(f.end - f.begin));
      }
    }
    count_ = 0;
  }

  // The capacity to reserve when `needed` fields do not fit. At the end of
  // the text it is exact. Before that, the fields seen so far are scaled up to
  // the whole text, with a little room for a denser rest, and never less than
  // half as much again as the present capacity, so that a text whose fields
  // get denser still costs only amortised constant moves per field.
  std::size_t capacity_for(std::size_t needed, const char *scanned_to) const {
    if (scanned_to == nullptr) return needed;
    const auto scanned = static_cast<double>(scanned_to - text_begin_);
    double estimate =
        static_cast<double>(needed) * static_cast<double>(text_size_) / scanned;
    estimate += estimate / 16 + kBatch;
    // A text of n bytes never has more than n + 1 fields.
    const double most = static_cast<double>(text_size_) + 1;
    if (estimate > most) estimate = most;
    auto cap = static_cast<std::size_t>(estimate);
    const std::size_t grown = out_->capacity() + out_->capacity() / 2;
    if (cap < grown) cap = grown;
    if (cap < needed) cap = needed;
    return cap;
  }

  const char *const text_begin_;
  const std::size_t text_size_;
  const bool trim_;
  const std::string &null_subst_;
  std::vector<std::string> *const out_;
  const char *field_begin_;
  std::size_t count_ = 0;
  std::array<Field, kBatch> pending_;
};

// Delimiter membership for every byte value, indexed as unsigned.
struct ByteSet {
  std::array<bool, 256> member = {};
  std::array<unsigned char, 256> distinct;
  int distinct_count = 0;

  explicit ByteSet(const std::string &tok) {
    for (char c : tok) {
      const auto b = static_cast<unsigned char>(c);
      if (!member[b]) {
        member[b] = true;
        distinct[distinct_count++] = b;
      }
    }
  }
  [[nodiscard]] bool contains(char c) const {
    return member[static_cast<unsigned char>(c)];
  }
};

void scan_bytewise(const char *p, const char *end, const ByteSet &set,
                   FieldCollector &fields) {
  for (; p != end; ++p) {
    if (set.contains(*p)) fields.delimiter(p);
  }
}

#if defined(__x86_64__)

// For a set of kSize (1 to 4) delimiter bytes: compares 64 bytes at a time
// against each delimiter and walks the bits of the combined match mask, so
// that each delimiter costs one bit scan and a run without delimiters costs a
// few instructions per 64 bytes, however short or long the fields are.
template <int kSize>
struct SimdMatcher {
  explicit SimdMatcher(const ByteSet &set) {
    for (int i = 0; i < kSize; ++i) {
      delim[i] = _mm_set1_epi8(static_cast<char>(set.distinct[i]));
    }
  }
  // Bit i is set when byte i of the 16 at p is a delimiter.
  unsigned matches16(const char *p) const {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i hits = _mm_cmpeq_epi8(block, delim[0]);
    for (int i = 1; i < kSize; ++i) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, delim[i]));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  }
  // A plain array: as a template argument __m128i would lose its vector
  // attributes.
  __m128i delim[kSize];  // NOLINT(modernize-avoid-c-arrays)
};

template <int kSize>
void scan_sse2(const char *p, const char *end, const ByteSet &set,
               FieldCollector &fields) {
  const SimdMatcher<kSize> matcher(set);
  for (; end - p >= 64; p += 64) {
    std::uint64_t mask =
        static_cast<std::uint64_t>(matcher.matches16(p)) |
        static_cast<std::uint64_t>(matcher.matches16(p + 16)) << 16 |
        static_cast<std::uint64_t>(matcher.matches16(p + 32)) << 32 |
        static_cast<std::uint64_t>(matcher.matches16(p + 48)) << 48;
    while (mask != 0) {
      fields.delimiter(p + __builtin_ctzll(mask));
      mask &= mask - 1;
    }
  }
  for (; end - p >= 16; p += 16) {
    unsigned mask = matcher.matches16(p);
    while (mask != 0) {
      fields.delimiter(p + __builtin_ctz(mask));
      mask &= mask - 1;
    }
  }
  scan_bytewise(p, end, set, fields);
}

#endif  // defined(__x86_64__)

}  // namespace

// The exported signature takes the delimiter set and the stand-in by value.
// NOLINTBEGIN(performance-unnecessary-value-param)
TESSERA_EXPORT std::vector<std::string> tokenize(const std::string &src,
                                                 const std::string tok,
                                                 bool trim,
                                                 const std::string null_subst) {
  if (src.empty() || tok.empty()) throw "tokenize: empty string";

  const ByteSet set(tok);
  std::vector<std::string> result;
  FieldCollector fields(src, trim, null_subst, &result);
  const char *const begin = src.data();
  const char *const end = begin + src.size();
#if defined(__x86_64__)
  switch (set.distinct_count) {
    case 1:
      scan_sse2<1>(begin, end, set, fields);
      break;
    case 2:
      scan_sse2<2>(begin, end, set, fields);
      break;
    case 3:
      scan_sse2<3>(begin, end, set, fields);
      break;
    case 4:
      scan_sse2<4>(begin, end, set, fields);
      break;
    default:
      scan_bytewise(begin, end, set, fields);
      break;
  }
#else
  scan_bytewise(begin, end, set, fields);
#endif
  fields.finish();
  return result;
}
// NOLINTEND(performance-unnecessary-value-param)
