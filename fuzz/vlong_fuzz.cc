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
//   at most the header byte;
// - in bulk: the decoded half is read with tessera_read_vlongs (and each
//   kernel's) in calls whose value counts come from the input, and the values
//   written with tessera_write_vlongs into a room drawn from the input, in
//   calls of drawn counts; bytes, cursor, count and values must be those of a
//   loop of the one-value functions over the same buffer.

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

// The next value count of a bulk call: 0 to 16, or all of them.
std::size_t draw_count(ByteReader &controls, std::size_t all) {
  const std::uint8_t b = controls.byte();
  return b >= 17 * 14 ? all : b % 17;
}

void check_bulk_read(const Codec &codec, ByteReader controls,
                     const std::string &bytes) {
  const std::size_t limit = bytes.size() + 1;  // more than can be decoded
  std::unique_ptr<char[]> want_in = exact_copy(bytes);
  char *want_cursor = want_in.get();
  int want_left = static_cast<int>(bytes.size());
  std::vector<long> want(limit, 0x5EED);
  std::size_t want_n = 0;
  while (want_n < limit &&
         codec.read(&want_cursor, &want_left, &want[want_n]) == 0) {
    ++want_n;
  }

  std::unique_ptr<char[]> in = exact_copy(bytes);
  char *cursor = in.get();
  int left = static_cast<int>(bytes.size());
  std::vector<long> got(limit, 0x5EED);
  std::size_t n = 0;
  for (int calls = 0; n < limit && calls < 64; ++calls) {
    const std::size_t ask = std::min(draw_count(controls, limit), limit - n);
    const std::size_t done = codec.read_many(&cursor, &left, &got[n], ask);
    TESSERA_FUZZ_CHECK(done <= ask);
    n += done;
    if (done < ask) break;
  }
  // After the drawn calls, one for whatever is left.
  if (n < limit) n += codec.read_many(&cursor, &left, &got[n], limit - n);
  TESSERA_FUZZ_CHECK(n == want_n);
  TESSERA_FUZZ_CHECK(cursor - in.get() == want_cursor - want_in.get());
  TESSERA_FUZZ_CHECK(left == want_left);
  TESSERA_FUZZ_CHECK(got == want);
}

void check_bulk_write(const Codec &codec, ByteReader controls,
                      const std::vector<long> &values) {
  std::size_t total = 0;
  for (long v : values) total += model_encode(v).size();
  const int room =
      static_cast<int>(controls.bits(2) % (total + kMaxEncodedSize + 1));
  std::unique_ptr<char[]> want_out(new char[room]);
  std::memset(want_out.get(), kUntouched, room);
  char *want_cursor = want_out.get();
  int want_left = room;
  std::size_t want_n = 0;
  while (want_n < values.size() &&
         codec.write(&want_cursor, &want_left, values[want_n]) == 0) {
    ++want_n;
  }

  std::unique_ptr<char[]> out(new char[room]);
  std::memset(out.get(), kUntouched, room);
  char *cursor = out.get();
  int left = room;
  std::size_t n = 0;
  bool stopped = false;
  for (int calls = 0; n < values.size() && calls < 64; ++calls) {
    const std::size_t ask =
        std::min(draw_count(controls, values.size()), values.size() - n);
    const std::size_t done = codec.write_many(&cursor, &left, &values[n], ask);
    TESSERA_FUZZ_CHECK(done <= ask);
    n += done;
    if (done < ask) {
      stopped = true;
      break;
    }
  }
  if (!stopped && n < values.size()) {
    n += codec.write_many(&cursor, &left, &values[n], values.size() - n);
  }
  TESSERA_FUZZ_CHECK(n == want_n);
  TESSERA_FUZZ_CHECK(cursor - out.get() == want_cursor - want_out.get());
  TESSERA_FUZZ_CHECK(left == want_left);
  TESSERA_FUZZ_CHECK(std::memcmp(out.get(), want_out.get(), room) == 0);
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
    std::vector<long> drawn;
    while (!values.empty()) {
      // The shift spreads the values over every encoded size; the arithmetic
      // shift keeps the sign, so negative values of each size occur too.
      const int shift = values.byte() % 64;
      const long raw = static_cast<long>(values.bits(8));
      check_encoding(codec, raw >> shift);
      drawn.push_back(raw >> shift);
    }
    check_encoding(codec, 0);

    check_bulk_read(codec, controls, rest.substr(rest.size() / 2));
    check_bulk_write(codec, controls, drawn);
  }
}

}  // namespace tessera_fuzz
