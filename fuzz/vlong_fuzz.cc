// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Fuzz target of the vlong codec. Every call works on a heap buffer of
// exactly the count it is given, so AddressSanitizer sees any access outside
// `[*cursor, *cursor + *left)`, and every result is compared with a plain,
// byte-at-a-time model of the format (vlong_model.h). Each input goes
// through the exported functions and through every kernel this processor
// can run:
//
// - decoding: the input, cut into pieces whose sizes (0 and negative counts
//   included) are drawn from the input itself, is decoded piece by piece and
//   also as one stream;
// - encoding: values drawn from the input, shifted so that every encoded size
//   occurs, are written into buffers of every size from 0 to 9. A write that
//   fits must store the model's bytes and read back to the same value and
//   size; one that does not fit must leave cursor and count alone and store
//   at most the header byte.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "targets.h"
#include "vlong_model.h"

namespace tessera_fuzz {
namespace {

constexpr int kMaxEncodedSize = 9;
constexpr char kUntouched = static_cast<char>(0xA5);

// A heap copy of `bytes` with no room beyond them.
std::unique_ptr<char[]> exact_copy(const std::string &bytes) {
  std::unique_ptr<char[]> copy(new char[bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// One read_vlong call over `count` readable bytes at `p` (count may be 0 or
// negative, in which case nothing at `p` may be read), checked against the
// model. Returns the number of bytes consumed.
int checked_read(const Codec &codec, char *p, int count) {
  const Decoded expected = model_decode(p, count);
  char *cursor = p;
  int left = count;
  constexpr long kSentinel = 0x5EED5EED5EED5EEDL;
  long value = kSentinel;
  const int status = codec.read(&cursor, &left, &value);
  if (expected.ok) {
    TESSERA_FUZZ_CHECK(status == 0);
    TESSERA_FUZZ_CHECK(value == expected.value);
    TESSERA_FUZZ_CHECK(cursor == p + expected.size);
    TESSERA_FUZZ_CHECK(left == count - expected.size);
    return expected.size;
  }
  TESSERA_FUZZ_CHECK(status == -1);
  TESSERA_FUZZ_CHECK(value == kSentinel);
  TESSERA_FUZZ_CHECK(cursor == p);
  TESSERA_FUZZ_CHECK(left == count);
  return 0;
}

// Counts that never allow a read: the call must fail without touching the
// (zero-sized) buffer.
void check_reads_without_room(const Codec &codec, int negative_count) {
  std::unique_ptr<char[]> nothing(new char[0]);
  checked_read(codec, nothing.get(), 0);
  checked_read(codec, nothing.get(), negative_count);
  checked_read(codec, nothing.get(), INT_MIN);
}

// Decodes `bytes` in pieces whose counts come from `controls`, each piece in
// a buffer of exactly its count, then the whole of `bytes` as one stream.
void check_decoding(const Codec &codec, ByteReader controls,
                    const std::string &bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const int count = static_cast<int>(
        std::min<std::size_t>(controls.byte() % 12, bytes.size() - pos));
    std::unique_ptr<char[]> piece = exact_copy(bytes.substr(pos, count));
    const int used = checked_read(codec, piece.get(), count);
    pos += used > 0 ? used : (count > 0 ? count : 1);
  }

  std::unique_ptr<char[]> stream = exact_copy(bytes);
  char *cursor = stream.get();
  int left = static_cast<int>(bytes.size());
  while (left > 0) {
    const int used = checked_read(codec, cursor, left);
    if (used == 0) break;  // cut short: the model agreed it must fail
    cursor += used;
    left -= used;
  }
}

// Writes `v` into buffers of every size from 0 to 9 and checks each outcome.
void check_encoding(const Codec &codec, long v) {
  const std::string expected = model_encode(v);
  const int encoded_size = static_cast<int>(expected.size());
  TESSERA_FUZZ_CHECK(encoded_size >= 1 && encoded_size <= kMaxEncodedSize);

  for (int size = 0; size <= kMaxEncodedSize; ++size) {
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), kUntouched, size);
    char *cursor = buffer.get();
    int left = size;
    const int status = codec.write(&cursor, &left, v);

    if (encoded_size <= size) {
      TESSERA_FUZZ_CHECK(status == 0);
      TESSERA_FUZZ_CHECK(cursor == buffer.get() + encoded_size);
      TESSERA_FUZZ_CHECK(left == size - encoded_size);
      TESSERA_FUZZ_CHECK(
          std::memcmp(buffer.get(), expected.data(), encoded_size) == 0);
      for (int k = encoded_size; k < size; ++k) {
        TESSERA_FUZZ_CHECK(buffer[k] == kUntouched);
      }
      // Read back from a buffer of exactly the encoded size.
      std::unique_ptr<char[]> written = exact_copy(expected);
      char *in = written.get();
      int avail = encoded_size;
      long back = 0;
      TESSERA_FUZZ_CHECK(codec.read(&in, &avail, &back) == 0);
      TESSERA_FUZZ_CHECK(back == v);
      TESSERA_FUZZ_CHECK(in == written.get() + encoded_size);
      TESSERA_FUZZ_CHECK(avail == 0);
    } else {
      TESSERA_FUZZ_CHECK(status == -1);
      TESSERA_FUZZ_CHECK(cursor == buffer.get());
      TESSERA_FUZZ_CHECK(left == size);
      // A multi-byte value stores its header before it finds the payload
      // does not fit; nothing else may change.
      for (int k = 0; k < size; ++k) {
        const bool header_slot = k == 0 && encoded_size > 1;
        TESSERA_FUZZ_CHECK(buffer[k] ==
                           (header_slot ? expected[0] : kUntouched));
      }
    }
  }
}

}  // namespace

void vlong_one_input(const std::uint8_t *data, std::size_t size) {
  static const std::vector<Codec> codecs = runnable_codecs();
  ByteReader input(data, size);
  const int negative_count = -1 - static_cast<int>(input.bits(4) & INT_MAX);

  // The first half of the rest steers the piece sizes, the second half is
  // decoded; the whole rest is also a source of values to encode.
  const std::string rest = input.rest();
  const std::string controls_bytes = rest.substr(0, rest.size() / 2);
  const ByteReader controls(
      reinterpret_cast<const std::uint8_t *>(controls_bytes.data()),
      controls_bytes.size());
  for (const Codec &codec : codecs) {
    check_reads_without_room(codec, negative_count);
    check_decoding(codec, controls, rest.substr(rest.size() / 2));

    ByteReader values(reinterpret_cast<const std::uint8_t *>(rest.data()),
                      rest.size());
    while (!values.empty()) {
      // The shift spreads the values over every encoded size; the arithmetic
      // shift keeps the sign, so negative values of each size occur too.
      const int shift = values.byte() % 64;
      const long raw = static_cast<long>(values.bits(8));
      check_encoding(codec, raw >> shift);
    }
    check_encoding(codec, 0);
  }
}

}  // namespace tessera_fuzz
