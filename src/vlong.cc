// Copyright 2026 The tessera Authors.

#include "tessera/vlong.h"

#include <cstdint>
#include <cstring>

#include "export.h"

namespace {

constexpr long kMinOneByte = -112;
constexpr long kMaxOneByte = 127;
constexpr int kPositiveBase = -112;  // header = base - payload size
constexpr int kNegativeBase = -120;

// Fixed-size copies compile to single moves; they are not library calls.
inline void store16(char *p, std::uint16_t v) { std::memcpy(p, &v, 2); }
inline void store32(char *p, std::uint32_t v) { std::memcpy(p, &v, 4); }

inline std::uint32_t load32(const char *p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline std::uint64_t load64(const char *p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Number of significant bytes of a non-zero value. A bit scan gives the same
// count as shifting right by eight until the value is zero.
inline int significant_bytes(std::uint64_t u) {
  return (64 - __builtin_clzll(u) + 7) / 8;
}

// Stores the n (1..8) low-order bytes of u at p, most significant first,
// and not a byte more: two stores of the widest size that fits, one at each
// end, cover every size (they overlap for n = 3, 5, 6 and 7). The widths are
// chosen by two jumps; a branch-free choice of store addresses measured
// slower on a run of mixed sizes than the mispredicted jumps it removes.
inline void store_big_endian(char *p, std::uint64_t u, int n) {
  // Memory image of the payload: byte k of `image` is the k-th byte to store.
  const std::uint64_t image = __builtin_bswap64(u << (64 - 8 * n));
  if (n >= 4) {
    store32(p, static_cast<std::uint32_t>(image));
    store32(p + n - 4, static_cast<std::uint32_t>(image >> (8 * (n - 4))));
  } else if (n >= 2) {
    store16(p, static_cast<std::uint16_t>(image));
    store16(p + n - 2, static_cast<std::uint16_t>(image >> (8 * (n - 2))));
  } else {
    *p = static_cast<char>(image);
  }
}

// Reads n (1..8) bytes at p as a big-endian number. `readable` is how many
// bytes may be read at p; with eight or more one load serves every size.
inline std::uint64_t load_big_endian(const char *p, int n, int readable) {
  if (readable >= 8) {
    return __builtin_bswap64(load64(p)) >> (64 - 8 * n);
  }
  if (n >= 4) {
    // Two overlapping 4-byte loads, both within the n bytes. The bytes they
    // share land on the same bit positions, so OR-ing them is exact.
    const std::uint64_t high = __builtin_bswap32(load32(p));
    const std::uint64_t low = __builtin_bswap32(load32(p + n - 4));
    return (high << (8 * (n - 4))) | low;
  }
  std::uint64_t v = 0;
  for (int k = 0; k < n; ++k) {
    v = (v << 8) | static_cast<unsigned char>(p[k]);
  }
  return v;
}

// The widest encoding: a header byte and eight payload bytes. With at least
// this many bytes readable at the cursor, read_vlong needs no further look
// at the count and takes its branch-free path.
constexpr int kMaxSize = 9;

// Decodes the encoding at p, which allows kMaxSize bytes, into *value and
// returns its size. The size and the value come from arithmetic on the header
// and one 8-byte load of the bytes after it, not from jumps on the size: a
// run of mixed sizes would mispredict them about every other value. The
// selections are written as masks because a compiler may turn a conditional
// expression back into a jump.
inline int read_unchecked(const char *p, long *value) {
  const int first = static_cast<std::int8_t>(*p);
  // All ones for a multi-byte header (below -112), else zero.
  const int multi = (first - static_cast<int>(kMinOneByte)) >> 31;
  // All ones for a negative-class header (0x80..0x87: bit 3 clear).
  const int negative = ((first >> 3) & 1) - 1;
  // The headers -113..-120 and -121..-128 count 1..8 payload bytes in their
  // low three bits, complemented; a single byte has none.
  const int n = ((~first & 7) + 1) & multi;
  const std::uint64_t payload =
      __builtin_bswap64(load64(p + 1)) >> ((64 - 8 * n) & 63);
  const auto as_bits = [](long v) { return static_cast<std::uint64_t>(v); };
  const std::uint64_t decoded = payload ^ as_bits(negative);
  *value = static_cast<long>((decoded & as_bits(multi)) |
                             (as_bits(first) & ~as_bits(multi)));
  return 1 + n;
}

}  // namespace

extern "C" {

TESSERA_EXPORT int write_vlong(char **dest, int *left, long i) noexcept {
  char *p = *dest;
  const int room = *left;

  if (i >= kMinOneByte && i <= kMaxOneByte) {
    if (room <= 0) return -1;
    *p = static_cast<char>(i);
    *dest = p + 1;
    *left = room - 1;
    return 0;
  }

  // All ones for a negative value: the payload is then its complement, and
  // the header base 8 lower.
  const auto sign = static_cast<std::uint64_t>(i >> 63);
  const std::uint64_t payload = static_cast<std::uint64_t>(i) ^ sign;
  const int n = significant_bytes(payload);
  if (room <= 0) return -1;
  // The header byte is stored before the room check for the payload, so a
  // failed write leaves it at the cursor; callers may observe it.
  *p = static_cast<char>(
      kPositiveBase - n -
      static_cast<int>(sign & (kPositiveBase - kNegativeBase)));
  if (room - 1 < n) return -1;
  store_big_endian(p + 1, payload, n);
  *dest = p + 1 + n;
  *left = room - 1 - n;
  return 0;
}

TESSERA_EXPORT int read_vlong(char **src, int *left, long *i) noexcept {
  char *p = *src;
  const int avail = *left;
  if (avail >= kMaxSize) {
    const int size = read_unchecked(p, i);
    *src = p + size;
    *left = avail - size;
    return 0;
  }
  if (avail <= 0) return -1;

  const int first = static_cast<std::int8_t>(*p);
  if (first >= kMinOneByte) {
    *i = first;
    *src = p + 1;
    *left = avail - 1;
    return 0;
  }

  const bool negative = first < kNegativeBase;
  const int n = (negative ? kNegativeBase : kPositiveBase) - first;
  const int remaining = avail - 1;
  if (n > remaining) return -1;
  std::uint64_t v = load_big_endian(p + 1, n, remaining);
  if (negative) v = ~v;
  *i = static_cast<long>(v);
  *src = p + 1 + n;
  *left = remaining - n;
  return 0;
}

}  // extern "C"
