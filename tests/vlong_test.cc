// Copyright 2026 The tessera Authors.

#include "tessera/vlong.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

static_assert(noexcept(write_vlong(nullptr, nullptr, 0)), "C ABI is noexcept");
static_assert(noexcept(read_vlong(nullptr, nullptr, nullptr)),
              "C ABI is noexcept");

constexpr char kSentinel = 0x5A;

std::vector<unsigned char> parse_hex(const std::string &hex) {
  std::vector<unsigned char> out;
  for (std::size_t pos = 0; pos < hex.size(); pos += 3) {
    out.push_back(static_cast<unsigned char>(
        std::stoul(hex.substr(pos, 2), nullptr, 16)));
  }
  return out;
}

// A heap block of exactly `size` bytes, so that the sanitizers flag any access
// one byte outside what the count allows.
struct ExactBuffer {
  explicit ExactBuffer(std::size_t n) : size(n), data(new char[n]) {
    std::memset(data.get(), kSentinel, n);
  }
  ExactBuffer(const std::vector<unsigned char> &bytes)
      : ExactBuffer(bytes.size()) {
    if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
  }
  std::vector<unsigned char> bytes() const {
    return {data.get(), data.get() + size};
  }
  std::size_t size;
  std::unique_ptr<char[]> data;
};

struct Encoding {
  long value;
  const char *hex;
};

// The documented worked encodings, then every size-class boundary
// 2^(8k) - 1 / 2^(8k) and their negative twins -2^(8k) / -2^(8k) - 1.
const Encoding kEncodings[] = {
    {0L, "00"},
    {1L, "01"},
    {127L, "7F"},
    {-1L, "FF"},
    {-112L, "90"},
    {128L, "8F 80"},
    {255L, "8F FF"},
    {256L, "8E 01 00"},
    {65536L, "8D 01 00 00"},
    {-113L, "87 70"},
    {-128L, "87 7F"},
    {-256L, "87 FF"},
    {-257L, "86 01 00"},
    {-65537L, "85 01 00 00"},
    {72057594037927936L, "88 01 00 00 00 00 00 00 00"},
    {LONG_MAX, "88 7F FF FF FF FF FF FF FF"},
    {LONG_MIN, "80 7F FF FF FF FF FF FF FF"},
    {65535L, "8E FF FF"},
    {-65536L, "86 FF FF"},
    {16777215L, "8D FF FF FF"},
    {16777216L, "8C 01 00 00 00"},
    {-16777216L, "85 FF FF FF"},
    {-16777217L, "84 01 00 00 00"},
    {4294967295L, "8C FF FF FF FF"},
    {4294967296L, "8B 01 00 00 00 00"},
    {-4294967296L, "84 FF FF FF FF"},
    {-4294967297L, "83 01 00 00 00 00"},
    {1099511627775L, "8B FF FF FF FF FF"},
    {1099511627776L, "8A 01 00 00 00 00 00"},
    {-1099511627776L, "83 FF FF FF FF FF"},
    {-1099511627777L, "82 01 00 00 00 00 00"},
    {281474976710655L, "8A FF FF FF FF FF FF"},
    {281474976710656L, "89 01 00 00 00 00 00 00"},
    {-281474976710656L, "82 FF FF FF FF FF FF"},
    {-281474976710657L, "81 01 00 00 00 00 00 00"},
    {72057594037927935L, "89 FF FF FF FF FF FF FF"},
    {-72057594037927936L, "81 FF FF FF FF FF FF FF"},
    {-72057594037927937L, "80 01 00 00 00 00 00 00 00"},
};

void PrintTo(const Encoding &e, std::ostream *os) {
  *os << e.value << " -> " << e.hex;
}

class VlongEncoding : public ::testing::TestWithParam<Encoding> {};

TEST_P(VlongEncoding, WritesExactBytesIntoExactRoom) {
  const auto expected = parse_hex(GetParam().hex);
  ExactBuffer buf(expected.size());
  char *cursor = buf.data.get();
  int left = static_cast<int>(buf.size);

  ASSERT_EQ(write_vlong(&cursor, &left, GetParam().value), 0);
  EXPECT_EQ(buf.bytes(), expected);
  EXPECT_EQ(cursor, buf.data.get() + buf.size);
  EXPECT_EQ(left, 0);
}

TEST_P(VlongEncoding, AmpleRoomStoresNothingPastTheEncoding) {
  // With room for the longest encoding and more, the bytes after this one
  // keep their old contents.
  const auto expected = parse_hex(GetParam().hex);
  for (std::size_t extra : {1, 8, 16}) {
    ExactBuffer buf(expected.size() + extra);
    char *cursor = buf.data.get();
    int left = static_cast<int>(buf.size);

    ASSERT_EQ(write_vlong(&cursor, &left, GetParam().value), 0);
    auto want = expected;
    want.resize(buf.size, static_cast<unsigned char>(kSentinel));
    EXPECT_EQ(buf.bytes(), want) << "extra " << extra;
    EXPECT_EQ(cursor, buf.data.get() + expected.size());
    EXPECT_EQ(left, static_cast<int>(extra));
  }
}

TEST_P(VlongEncoding, WriteOneByteShortFailsAndLeavesOnlyTheHeader) {
  const auto expected = parse_hex(GetParam().hex);
  ExactBuffer buf(expected.size() - 1);
  char *const start = buf.data.get();
  char *cursor = start;
  int left = static_cast<int>(buf.size);

  EXPECT_EQ(write_vlong(&cursor, &left, GetParam().value), -1);
  EXPECT_EQ(cursor, start);
  EXPECT_EQ(left, static_cast<int>(buf.size));
  std::vector<unsigned char> want(buf.size,
                                  static_cast<unsigned char>(kSentinel));
  if (!want.empty()) want[0] = expected[0];  // the header byte stays behind
  EXPECT_EQ(buf.bytes(), want);
}

TEST_P(VlongEncoding, ReadsBackFromExactAndFromRoomierInput) {
  const auto encoded = parse_hex(GetParam().hex);
  // The exact buffer ends with the encoding; the roomier one has trailing
  // bytes that must not be consumed.
  for (std::size_t extra : {0, 1, 8, 16}) {
    auto bytes = encoded;
    bytes.resize(encoded.size() + extra, 0xEE);
    ExactBuffer buf(bytes);
    char *cursor = buf.data.get();
    int left = static_cast<int>(buf.size);
    long value = 12345;

    ASSERT_EQ(read_vlong(&cursor, &left, &value), 0) << "extra " << extra;
    EXPECT_EQ(value, GetParam().value) << "extra " << extra;
    EXPECT_EQ(cursor, buf.data.get() + encoded.size()) << "extra " << extra;
    EXPECT_EQ(left, static_cast<int>(extra)) << "extra " << extra;
  }
}

TEST_P(VlongEncoding, TruncatedInputChangesNothing) {
  const auto encoded = parse_hex(GetParam().hex);
  for (std::size_t keep = 1; keep < encoded.size(); ++keep) {
    ExactBuffer buf(
        std::vector<unsigned char>(encoded.begin(), encoded.begin() + keep));
    char *const start = buf.data.get();
    char *cursor = start;
    int left = static_cast<int>(keep);
    long value = 777;

    EXPECT_EQ(read_vlong(&cursor, &left, &value), -1) << "kept " << keep;
    EXPECT_EQ(cursor, start);
    EXPECT_EQ(left, static_cast<int>(keep));
    EXPECT_EQ(value, 777);
  }
}

std::string encoding_name(const ::testing::TestParamInfo<Encoding> &info) {
  const long v = info.param.value;
  return (v < 0 ? "minus" : "") +
         std::to_string(v < 0 ? -static_cast<unsigned long>(v)
                              : static_cast<unsigned long>(v));
}

INSTANTIATE_TEST_SUITE_P(Table, VlongEncoding, ::testing::ValuesIn(kEncodings),
                         encoding_name);

TEST(VlongWrite, NoRoomStoresNothing) {
  for (long value : {0L, 127L, -112L, 128L, -113L, LONG_MAX, LONG_MIN}) {
    for (int left : {0, -1, INT_MIN}) {
      char byte = kSentinel;
      char *cursor = &byte;
      int count = left;
      EXPECT_EQ(write_vlong(&cursor, &count, value), -1) << value;
      EXPECT_EQ(cursor, &byte);
      EXPECT_EQ(count, left);
      EXPECT_EQ(byte, kSentinel) << value;
    }
  }
}

TEST(VlongWrite, PayloadThatJustFitsLeavesZeroRoom) {
  ExactBuffer buf(4);
  char *cursor = buf.data.get();
  int left = 4;
  ASSERT_EQ(write_vlong(&cursor, &left, 65536), 0);
  EXPECT_EQ(buf.bytes(), parse_hex("8D 01 00 00"));
  EXPECT_EQ(left, 0);
}

TEST(VlongRead, NonPositiveCountReadsNothing) {
  // A zero-sized block: reading even its first byte is an error that the
  // sanitizers report.
  std::unique_ptr<char[]> empty(new char[0]);
  for (int left : {0, -1, -9, INT_MIN}) {
    char *cursor = empty.get();
    int count = left;
    long value = 42;
    EXPECT_EQ(read_vlong(&cursor, &count, &value), -1);
    EXPECT_EQ(cursor, empty.get());
    EXPECT_EQ(count, left);
    EXPECT_EQ(value, 42);
  }
}

struct Decoding {
  const char *hex;
  long value;
};

// Forms the encoder never produces: longer-than-needed payloads, and
// eight-byte payloads whose top bit flips the sign of their class.
const Decoding kNonCanonical[] = {
    {"8F 01", 1},
    {"8E 00 01", 1},
    {"88 00 00 00 00 00 00 00 05", 5},
    {"87 00", -1},
    {"80 00 00 00 00 00 00 00 00", -1},
    {"88 FF FF FF FF FF FF FF FF", -1},
    {"80 FF FF FF FF FF FF FF FF", 0},
    {"88 80 00 00 00 00 00 00 00", LONG_MIN},
    {"80 80 00 00 00 00 00 00 00", LONG_MAX},
    {"8F 00", 0},
    {"90", -112},
    {"7F", 127},
};

TEST(VlongRead, AcceptsNonCanonicalForms) {
  for (const auto &c : kNonCanonical) {
    ExactBuffer buf(parse_hex(c.hex));
    char *cursor = buf.data.get();
    int left = static_cast<int>(buf.size);
    long value = 0;
    ASSERT_EQ(read_vlong(&cursor, &left, &value), 0) << c.hex;
    EXPECT_EQ(value, c.value) << c.hex;
    EXPECT_EQ(left, 0) << c.hex;
    EXPECT_EQ(cursor, buf.data.get() + buf.size) << c.hex;
  }
}

TEST(VlongRead, EveryHeaderAnnouncesItsSize) {
  // Each header followed by eight bytes consumes 1 + N of the nine.
  for (int h = -128; h <= 127; ++h) {
    const int n = h >= -112 ? 0 : (h < -120 ? -120 - h : -112 - h);
    std::vector<unsigned char> bytes(9, 0x11);
    bytes[0] = static_cast<unsigned char>(h);
    ExactBuffer buf(bytes);
    char *cursor = buf.data.get();
    int left = 9;
    long value;
    ASSERT_EQ(read_vlong(&cursor, &left, &value), 0) << h;
    EXPECT_EQ(left, 8 - n) << h;
  }
}

// Values spread over every size class with both signs, from a fixed seed.
std::vector<long> mixed_values(std::size_t count) {
  std::mt19937_64 rng(20261221);
  std::vector<long> values;
  for (std::size_t k = 0; k < count; ++k) {
    const int bits = static_cast<int>(rng() % 64) + 1;
    long v = static_cast<long>(rng() >> (64 - bits));
    if (rng() & 1) v = ~v;
    values.push_back(v);
  }
  return values;
}

TEST(VlongStream, LongRunRoundTripsThroughOneCursor) {
  const auto values = mixed_values(20000);
  ExactBuffer buf(values.size() * 9);
  char *out = buf.data.get();
  int room = static_cast<int>(buf.size);
  for (long v : values) ASSERT_EQ(write_vlong(&out, &room, v), 0) << v;
  const int written = static_cast<int>(out - buf.data.get());
  EXPECT_EQ(written, static_cast<int>(buf.size) - room);

  // Read from an exact-size copy so that the last value ends the block.
  ExactBuffer exact(
      std::vector<unsigned char>(buf.data.get(), buf.data.get() + written));
  char *in = exact.data.get();
  int avail = written;
  for (long v : values) {
    long got;
    ASSERT_EQ(read_vlong(&in, &avail, &got), 0);
    ASSERT_EQ(got, v);
  }
  EXPECT_EQ(avail, 0);
  EXPECT_EQ(in, exact.data.get() + written);
  long extra = 99;
  EXPECT_EQ(read_vlong(&in, &avail, &extra), -1);
  EXPECT_EQ(extra, 99);
}

TEST(VlongStream, FullBufferStopsTheWriterCleanly) {
  // Fill a small buffer until the first failure; everything before it reads
  // back and the failure leaves the cursor at the end of the last value.
  const auto values = mixed_values(100);
  ExactBuffer buf(64);
  char *out = buf.data.get();
  int room = 64;
  std::size_t stored = 0;
  while (stored < values.size() &&
         write_vlong(&out, &room, values[stored]) == 0)
    ++stored;
  ASSERT_LT(stored, values.size());
  EXPECT_EQ(out - buf.data.get(), 64 - room);

  char *in = buf.data.get();
  int avail = 64 - room;
  for (std::size_t k = 0; k < stored; ++k) {
    long got;
    ASSERT_EQ(read_vlong(&in, &avail, &got), 0);
    EXPECT_EQ(got, values[k]);
  }
  EXPECT_EQ(avail, 0);
}

}  // namespace
