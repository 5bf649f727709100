// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The codec's contract, checked for the exported functions and for every
// kernel of the codec's list (src/vlong/kernels.h) that this processor can run
// (a kernel it cannot run is skipped, with a message).

#include "tessera/vlong.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/guarded_page.h"
#include "vlong_model.h"

namespace tessera::vlong {
// Names the codec in the parameter dumps of failed cases.
void PrintTo(const Kernel &codec, std::ostream *os) { *os << codec.name; }
}  // namespace tessera::vlong

namespace {

using tessera_fuzz::Codec;
using tessera_test::GuardedPage;

static_assert(noexcept(write_vlong(nullptr, nullptr, 0)), "C ABI is noexcept");
static_assert(noexcept(read_vlong(nullptr, nullptr, nullptr)),
              "C ABI is noexcept");
static_assert(noexcept(tessera_write_vlongs(nullptr, nullptr, nullptr, 0)),
              "C ABI is noexcept");
static_assert(noexcept(tessera_read_vlongs(nullptr, nullptr, nullptr, 0)),
              "C ABI is noexcept");

constexpr char kSentinel = 0x5A;
constexpr auto kSentinelByte = static_cast<unsigned char>(kSentinel);

std::vector<unsigned char> parse_hex(const std::string &hex) {
  std::vector<unsigned char> out;
  for (std::size_t pos = 0; pos < hex.size(); pos += 3) {
    out.push_back(static_cast<unsigned char>(
        std::stoul(hex.substr(pos, 2), nullptr, 16)));
  }
  return out;
}

std::vector<unsigned char> bytes_of(const std::string &s) {
  return {s.begin(), s.end()};
}

// A heap block of exactly `size` bytes, so that the sanitizers flag any access
// one byte outside what the count allows.
struct ExactBuffer {
  explicit ExactBuffer(std::size_t n) : size(n), data(new char[n]) {
    std::memset(data.get(), kSentinel, n);
  }
  explicit ExactBuffer(const std::vector<unsigned char> &bytes)
      : ExactBuffer(bytes.size()) {
    if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
  }
  std::vector<unsigned char> bytes() const {
    return {data.get(), data.get() + size};
  }
  std::size_t size;
  std::unique_ptr<char[]> data;
};

// Skips the running test when this processor lacks the codec's
// instructions.
#define SKIP_UNLESS_RUNNABLE(codec)                               \
  do {                                                            \
    if (!(codec).runs_here) {                                     \
      GTEST_SKIP() << "this processor lacks the instructions of " \
                   << "the " << (codec).name << " kernel";        \
    }                                                             \
  } while (0)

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

class VlongEncoding
    : public ::testing::TestWithParam<std::tuple<Codec, Encoding>> {
 protected:
  void SetUp() override { SKIP_UNLESS_RUNNABLE(codec()); }
  const Codec &codec() const { return std::get<0>(GetParam()); }
  long value() const { return std::get<1>(GetParam()).value; }
  std::vector<unsigned char> encoded() const {
    return parse_hex(std::get<1>(GetParam()).hex);
  }
};

TEST_P(VlongEncoding, WritesTheExactBytesAndNothingElse) {
  // The encoding ends where the page does, or starts where it does; the
  // pages around are read-only, and the count may claim more room than
  // there is, so that only the encoding's own bytes can be stored.
  const auto expected = encoded();
  const int size = static_cast<int>(expected.size());
  GuardedPage page(PROT_READ, kSentinel);
  ASSERT_TRUE(page.ok());
  for (const bool at_end : {true, false}) {
    for (const int extra : {0, 1, 8, 100}) {
      SCOPED_TRACE(::testing::Message() << (at_end ? "at end" : "at start")
                                        << ", extra room " << extra);
      if (!at_end && extra == 100) continue;  // only the end page is guarded
      std::memset(page.begin(), kSentinel, page.end() - page.begin());
      char *const start = at_end ? page.end() - size : page.begin();
      char *cursor = start;
      int left = size + extra;

      ASSERT_EQ(codec().write(&cursor, &left, value()), 0);
      EXPECT_EQ(cursor, start + size);
      EXPECT_EQ(left, extra);
      auto want =
          std::vector<unsigned char>(page.end() - page.begin(), kSentinelByte);
      std::memcpy(want.data() + (start - page.begin()), expected.data(),
                  expected.size());
      EXPECT_EQ(page.bytes(), want);
    }
  }
}

TEST_P(VlongEncoding, FailedWriteLeavesOnlyTheHeader) {
  // Every count short of the encoding, at the end of the page, and counts
  // of no room at all: the header byte is stored whenever there is room for
  // it, and nothing else.
  const auto expected = encoded();
  const int size = static_cast<int>(expected.size());
  GuardedPage page(PROT_READ, kSentinel);
  ASSERT_TRUE(page.ok());
  std::vector<int> rooms = {0, -1, INT_MIN};
  for (int room = 1; room < size; ++room) rooms.push_back(room);
  for (const int room : rooms) {
    SCOPED_TRACE(::testing::Message() << "room " << room);
    std::memset(page.begin(), kSentinel, page.end() - page.begin());
    char *const start = page.end() - (room > 0 ? room : 0);
    char *cursor = start;
    int left = room;

    EXPECT_EQ(codec().write(&cursor, &left, value()), -1);
    EXPECT_EQ(cursor, start);
    EXPECT_EQ(left, room);
    auto want =
        std::vector<unsigned char>(page.end() - page.begin(), kSentinelByte);
    if (room > 0) want[start - page.begin()] = expected[0];
    EXPECT_EQ(page.bytes(), want);
  }
}

TEST_P(VlongEncoding, ReadsBackWithinTheCount) {
  // The input ends at an inaccessible page. The roomier inputs have trailing
  // bytes that must not be consumed.
  const auto encoded_bytes = encoded();
  GuardedPage page(PROT_NONE, kSentinel);
  ASSERT_TRUE(page.ok());
  for (const std::size_t extra : {0, 1, 8, 16}) {
    SCOPED_TRACE(::testing::Message() << "extra " << extra);
    auto bytes = encoded_bytes;
    bytes.resize(encoded_bytes.size() + extra, 0xEE);
    char *const start = page.put_at_end(bytes);
    char *cursor = start;
    int left = static_cast<int>(bytes.size());
    long got = 12345;

    ASSERT_EQ(codec().read(&cursor, &left, &got), 0);
    EXPECT_EQ(got, value());
    EXPECT_EQ(cursor, start + encoded_bytes.size());
    EXPECT_EQ(left, static_cast<int>(extra));
  }
}

TEST_P(VlongEncoding, TruncatedInputChangesNothing) {
  const auto encoded_bytes = encoded();
  GuardedPage page(PROT_NONE, kSentinel);
  ASSERT_TRUE(page.ok());
  for (std::size_t keep = 1; keep < encoded_bytes.size(); ++keep) {
    SCOPED_TRACE(::testing::Message() << "kept " << keep);
    char *const start = page.put_at_end(std::vector<unsigned char>(
        encoded_bytes.begin(), encoded_bytes.begin() + keep));
    char *cursor = start;
    int left = static_cast<int>(keep);
    long got = 777;

    EXPECT_EQ(codec().read(&cursor, &left, &got), -1);
    EXPECT_EQ(cursor, start);
    EXPECT_EQ(left, static_cast<int>(keep));
    EXPECT_EQ(got, 777);
  }
}

std::string encoding_name(
    const ::testing::TestParamInfo<std::tuple<Codec, Encoding>> &info) {
  const long v = std::get<1>(info.param).value;
  return std::string(std::get<0>(info.param).name) + "_" +
         (v < 0 ? "minus" : "") +
         std::to_string(v < 0 ? -static_cast<unsigned long>(v)
                              : static_cast<unsigned long>(v));
}

INSTANTIATE_TEST_SUITE_P(
    Table, VlongEncoding,
    ::testing::Combine(::testing::ValuesIn(tessera_fuzz::all_codecs()),
                       ::testing::ValuesIn(kEncodings)),
    encoding_name);

class VlongCodec : public ::testing::TestWithParam<Codec> {
 protected:
  void SetUp() override { SKIP_UNLESS_RUNNABLE(codec()); }
  const Codec &codec() const { return GetParam(); }
};

TEST_P(VlongCodec, NonPositiveCountReadsNothing) {
  // The cursor is at an inaccessible page: reading even its first byte
  // faults.
  GuardedPage page(PROT_NONE, kSentinel);
  ASSERT_TRUE(page.ok());
  for (int left : {0, -1, -9, INT_MIN}) {
    char *cursor = page.end();
    int count = left;
    long got = 42;
    EXPECT_EQ(codec().read(&cursor, &count, &got), -1);
    EXPECT_EQ(cursor, page.end());
    EXPECT_EQ(count, left);
    EXPECT_EQ(got, 42);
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
};

TEST_P(VlongCodec, AcceptsNonCanonicalForms) {
  for (const auto &c : kNonCanonical) {
    ExactBuffer buf(parse_hex(c.hex));
    char *cursor = buf.data.get();
    int left = static_cast<int>(buf.size);
    long got = 0;
    ASSERT_EQ(codec().read(&cursor, &left, &got), 0) << c.hex;
    EXPECT_EQ(got, c.value) << c.hex;
    EXPECT_EQ(left, 0) << c.hex;
    EXPECT_EQ(cursor, buf.data.get() + buf.size) << c.hex;
  }
}

TEST_P(VlongCodec, EveryHeaderMatchesTheModel) {
  // Each header followed by eight distinct bytes, with every count from 1 to
  // 9 and the input ending at an inaccessible page: the size, the value and
  // the failures must be the model's.
  const std::vector<unsigned char> payload = {0x81, 0x02, 0xF3, 0x04,
                                              0x75, 0x06, 0xE7, 0x08};
  GuardedPage page(PROT_NONE, kSentinel);
  ASSERT_TRUE(page.ok());
  for (int h = -128; h <= 127; ++h) {
    std::vector<unsigned char> bytes = {static_cast<unsigned char>(h)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    for (int count = 1; count <= 9; ++count) {
      char *const start = page.put_at_end(
          std::vector<unsigned char>(bytes.begin(), bytes.begin() + count));
      const tessera_fuzz::Decoded want =
          tessera_fuzz::model_decode(start, count);
      char *cursor = start;
      int left = count;
      long got = 99;
      const int status = codec().read(&cursor, &left, &got);
      EXPECT_EQ(status, want.ok ? 0 : -1) << h << " count " << count;
      EXPECT_EQ(got, want.ok ? want.value : 99) << h << " count " << count;
      EXPECT_EQ(cursor - start, want.size) << h << " count " << count;
    }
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

TEST_P(VlongCodec, WritesTheModelsBytesForRandomValues) {
  for (long v : mixed_values(5000)) {
    const std::string want = tessera_fuzz::model_encode(v);
    ExactBuffer buf(want.size());
    char *cursor = buf.data.get();
    int left = static_cast<int>(buf.size);
    ASSERT_EQ(codec().write(&cursor, &left, v), 0) << v;
    ASSERT_EQ(buf.bytes(), bytes_of(want)) << v;
    ASSERT_EQ(left, 0) << v;
  }
}

TEST_P(VlongCodec, LongRunRoundTripsThroughOneCursor) {
  const auto values = mixed_values(20000);
  ExactBuffer buf(values.size() * 9);
  char *out = buf.data.get();
  int room = static_cast<int>(buf.size);
  for (long v : values) ASSERT_EQ(codec().write(&out, &room, v), 0) << v;
  const int written = static_cast<int>(out - buf.data.get());
  EXPECT_EQ(written, static_cast<int>(buf.size) - room);

  // Read from an exact-size copy so that the last value ends the block.
  ExactBuffer exact(
      std::vector<unsigned char>(buf.data.get(), buf.data.get() + written));
  char *in = exact.data.get();
  int avail = written;
  for (long v : values) {
    long got;
    ASSERT_EQ(codec().read(&in, &avail, &got), 0);
    ASSERT_EQ(got, v);
  }
  EXPECT_EQ(avail, 0);
  EXPECT_EQ(in, exact.data.get() + written);
  long extra = 99;
  EXPECT_EQ(codec().read(&in, &avail, &extra), -1);
  EXPECT_EQ(extra, 99);
}

TEST_P(VlongCodec, FullBufferStopsTheWriterCleanly) {
  // Fill a small buffer until the first failure; everything before it reads
  // back and the failure leaves the cursor at the end of the last value.
  const auto values = mixed_values(100);
  ExactBuffer buf(64);
  char *out = buf.data.get();
  int room = 64;
  std::size_t stored = 0;
  while (stored < values.size() &&
         codec().write(&out, &room, values[stored]) == 0)
    ++stored;
  ASSERT_LT(stored, values.size());
  EXPECT_EQ(out - buf.data.get(), 64 - room);

  char *in = buf.data.get();
  int avail = 64 - room;
  for (std::size_t k = 0; k < stored; ++k) {
    long got;
    ASSERT_EQ(codec().read(&in, &avail, &got), 0);
    EXPECT_EQ(got, values[k]);
  }
  EXPECT_EQ(avail, 0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, VlongCodec,
                         ::testing::ValuesIn(tessera_fuzz::all_codecs()),
                         [](const ::testing::TestParamInfo<Codec> &info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The bulk functions, held against a loop of the same codec's one-value
// functions (themselves held against the model above).

using VlongBulk = VlongCodec;

struct Stream {
  const char *name;
  std::vector<long> values;
};

std::vector<Stream> bulk_streams() {
  std::vector<long> small;
  std::vector<long> wide;
  std::vector<long> alternating;
  std::mt19937_64 rng(35);
  for (int k = 0; k < 120; ++k) {
    small.push_back(static_cast<long>(rng() % 240) - 112);
    wide.push_back(k % 2 == 0 ? LONG_MAX - k : LONG_MIN + k);
    alternating.push_back(k % 2 == 0 ? 5 : -(1L << 60));
  }
  // File sizes: mostly two to four bytes, a few longer.
  std::vector<long> sizes;
  for (int k = 0; k < 150; ++k) {
    sizes.push_back(static_cast<long>(rng() >> (64 - 8 - rng() % 30)));
  }
  // Both sides of every size boundary, of either sign, in shuffled orders,
  // so that each meets every place in a block of values.
  std::vector<long> edges = {0,    -1,   127,      128,     -112,
                             -113, -128, LONG_MAX, LONG_MIN};
  for (int bytes = 1; bytes < 8; ++bytes) {
    const long top = (1L << (8 * bytes)) - 1;
    for (long v : {top, top + 1}) {
      edges.push_back(v);
      edges.push_back(~v);
    }
  }
  std::vector<long> boundaries;
  for (int round = 0; round < 4; ++round) {
    std::shuffle(edges.begin(), edges.end(), rng);
    boundaries.insert(boundaries.end(), edges.begin(), edges.end());
  }
  return {{"mixed", mixed_values(200)},
          {"one_byte", small},
          {"nine_bytes", wide},
          {"alternating_1_and_9", alternating},
          {"sizes", sizes},
          {"size_boundaries", boundaries}};
}

std::string encode_all(const std::vector<long> &values) {
  std::string out;
  for (long v : values) out += tessera_fuzz::model_encode(v);
  return out;
}

// What a call, or a run of calls, left behind.
struct Outcome {
  std::size_t done = 0;
  std::ptrdiff_t moved = 0;
  int left = 0;
  std::vector<unsigned char> bytes;
  std::vector<long> values;
  bool operator==(const Outcome &o) const {
    return done == o.done && moved == o.moved && left == o.left &&
           bytes == o.bytes && values == o.values;
  }
};

std::ostream &operator<<(std::ostream &os, const Outcome &o) {
  return os << "{done " << o.done << ", moved " << o.moved << ", left "
            << o.left << "}";
}

// The room sizes around every value boundary of a stream's first values, and
// around its end.
std::vector<int> rooms_for(const std::vector<long> &values) {
  const int total = static_cast<int>(encode_all(values).size());
  std::vector<int> rooms;
  for (int r = 0; r <= 40 && r <= total; ++r) rooms.push_back(r);
  for (int r :
       {total / 2, total - 9, total - 1, total, total + 1, total + 30}) {
    if (r >= 0) rooms.push_back(r);
  }
  return rooms;
}

constexpr long kUnwritten = 0x5A5A5A5A5A5A5A5AL;

// What the one-value loop reads of `bytes`: up to `limit` values, until a
// value is cut short.
Outcome read_by_loop(const Codec &codec,
                     const std::vector<unsigned char> &bytes,
                     std::size_t limit) {
  ExactBuffer in(bytes);
  char *cursor = in.data.get();
  Outcome out;
  out.left = static_cast<int>(bytes.size());
  out.values.assign(limit, kUnwritten);
  while (out.done < limit &&
         codec.read(&cursor, &out.left, &out.values[out.done]) == 0) {
    ++out.done;
  }
  out.moved = cursor - in.data.get();
  return out;
}

// What bulk calls of `chunk` values each read of `bytes`, up to `limit`
// values; a call that reads fewer values than it asks for is the last.
Outcome read_in_calls(const Codec &codec,
                      const std::vector<unsigned char> &bytes,
                      std::size_t limit, std::size_t chunk) {
  ExactBuffer in(bytes);
  char *cursor = in.data.get();
  Outcome out;
  out.left = static_cast<int>(bytes.size());
  out.values.assign(limit, kUnwritten);
  while (out.done < limit) {
    const std::size_t ask = std::min(chunk, limit - out.done);
    const std::size_t n =
        codec.read_many(&cursor, &out.left, &out.values[out.done], ask);
    if (n > ask) {
      ADD_FAILURE() << "read " << n << " values of " << ask << " asked for";
      break;
    }
    out.done += n;
    if (n < ask) break;
  }
  out.moved = cursor - in.data.get();
  return out;
}

TEST_P(VlongBulk, WritesAsTheOneValueLoopDoes) {
  for (const Stream &stream : bulk_streams()) {
    const std::vector<long> &values = stream.values;
    for (int room : rooms_for(values)) {
      // The one-value loop, until a value does not fit.
      ExactBuffer want_buf(static_cast<std::size_t>(room));
      char *cursor = want_buf.data.get();
      Outcome want;
      want.left = room;
      while (want.done < values.size() &&
             codec().write(&cursor, &want.left, values[want.done]) == 0) {
        ++want.done;
      }
      want.moved = cursor - want_buf.data.get();
      want.bytes = want_buf.bytes();

      // The same stream cut into calls of `chunk` values, each call asked
      // for no more than remain.
      for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7},
                                std::size_t{16}, values.size()}) {
        SCOPED_TRACE(::testing::Message()
                     << stream.name << " room " << room << " chunk " << chunk);
        ExactBuffer buf(static_cast<std::size_t>(room));
        char *out = buf.data.get();
        Outcome got;
        got.left = room;
        while (got.done < values.size()) {
          const std::size_t ask = std::min(chunk, values.size() - got.done);
          const std::size_t n =
              codec().write_many(&out, &got.left, &values[got.done], ask);
          ASSERT_LE(n, ask);
          got.done += n;
          if (n < ask) break;
        }
        got.moved = out - buf.data.get();
        got.bytes = buf.bytes();
        EXPECT_EQ(got, want);
      }
    }
  }
}

TEST_P(VlongBulk, ReadsAsTheOneValueLoopDoes) {
  for (const Stream &stream : bulk_streams()) {
    const std::string encoded = encode_all(stream.values);
    const int total = static_cast<int>(encoded.size());
    // Every count of readable bytes cuts the stream somewhere: at a value's
    // end, or inside its payload.
    std::vector<int> avails = rooms_for(stream.values);
    avails.erase(std::remove_if(avails.begin(), avails.end(),
                                [&](int a) { return a > total; }),
                 avails.end());
    for (int avail : avails) {
      const std::vector<unsigned char> bytes(encoded.begin(),
                                             encoded.begin() + avail);
      for (std::size_t limit :
           {std::size_t{0}, std::size_t{1}, std::size_t{5},
            stream.values.size() / 2, stream.values.size() + 3}) {
        const Outcome want = read_by_loop(codec(), bytes, limit);
        for (std::size_t chunk :
             {std::size_t{1}, std::size_t{3}, std::size_t{16}, limit}) {
          if (chunk == 0) continue;
          SCOPED_TRACE(::testing::Message()
                       << stream.name << " avail " << avail << " limit "
                       << limit << " chunk " << chunk);
          EXPECT_EQ(read_in_calls(codec(), bytes, limit, chunk), want);
        }
      }
    }
  }
}

TEST_P(VlongBulk, NothingToDoTouchesNothing) {
  // The cursor and the values sit at an inaccessible page: any access
  // faults.
  GuardedPage page(PROT_NONE, kSentinel);
  ASSERT_TRUE(page.ok());
  long *const no_values = reinterpret_cast<long *>(page.end());
  struct Case {
    int left;
    std::size_t count;
  };
  for (const Case c :
       {Case{0, 0}, Case{0, 5}, Case{-1, 5}, Case{INT_MIN, 5}, Case{-9, 0}}) {
    SCOPED_TRACE(::testing::Message()
                 << "left " << c.left << " count " << c.count);
    char *cursor = page.end();
    int left = c.left;
    if (c.count == 0) {
      EXPECT_EQ(codec().write_many(&cursor, &left, no_values, 0), 0u);
      EXPECT_EQ(codec().read_many(&cursor, &left, no_values, 0), 0u);
    } else {
      // The values are readable here, and are not written.
      const std::vector<long> values(c.count, 300);
      std::vector<long> out(c.count, 7);
      EXPECT_EQ(codec().write_many(&cursor, &left, values.data(), c.count), 0u);
      EXPECT_EQ(codec().read_many(&cursor, &left, out.data(), c.count), 0u);
      EXPECT_EQ(out, std::vector<long>(c.count, 7));
    }
    EXPECT_EQ(cursor, page.end());
    EXPECT_EQ(left, c.left);
  }
  // count 0 with room and bytes to spare: nothing moves either.
  std::vector<char> buf(16, kSentinel);
  char *cursor = buf.data();
  int left = 16;
  EXPECT_EQ(codec().write_many(&cursor, &left, no_values, 0), 0u);
  EXPECT_EQ(codec().read_many(&cursor, &left, no_values, 0), 0u);
  EXPECT_EQ(cursor, buf.data());
  EXPECT_EQ(left, 16);
  EXPECT_EQ(buf, std::vector<char>(16, kSentinel));
}

// The values to write at the start and at the end of a page between
// inaccessible ones, and the encodings written up to the end of a page
// between read-only ones: a read of a value past count, or a store past the
// room, faults.
TEST_P(VlongBulk, WriterStaysInsideItsBuffers) {
  GuardedPage value_page(PROT_NONE, 0);
  GuardedPage out_page(PROT_READ, kSentinel);
  ASSERT_TRUE(value_page.ok() && out_page.ok());
  const std::size_t slots = value_page.size() / sizeof(long);
  for (const Stream &stream : bulk_streams()) {
    const std::size_t n = std::min(stream.values.size(), slots);
    long *const at_end = reinterpret_cast<long *>(value_page.end()) - n;
    long *const at_start = reinterpret_cast<long *>(value_page.begin());
    for (long *values : {at_end, at_start}) {
      std::copy(stream.values.begin(), stream.values.begin() + n, values);
      const std::string want = encode_all({values, values + n});
      const int total = static_cast<int>(want.size());
      // The exact room, and one byte short, which stops before the last value
      // and leaves its header byte as the page's last byte.
      for (int room : {total, total - 1}) {
        SCOPED_TRACE(::testing::Message() << stream.name << " room " << room);
        std::memset(out_page.begin(), kSentinel, out_page.size());
        char *const start = out_page.end() - room;
        char *out = start;
        int left = room;
        const std::size_t done = codec().write_many(&out, &left, values, n);
        EXPECT_EQ(done, room == total ? n : n - 1);
        const int stored =
            total -
            static_cast<int>(tessera_fuzz::model_encode(values[n - 1]).size());
        EXPECT_EQ(out - start, room == total ? total : stored);
        EXPECT_EQ(left, room - static_cast<int>(out - start));
        EXPECT_EQ(std::string(start, out), want.substr(0, out - start));
        EXPECT_EQ(std::count(out_page.begin(), start, kSentinel),
                  start - out_page.begin());
      }
    }
  }
}

TEST_P(VlongBulk, ReaderStaysInsideItsBuffers) {
  GuardedPage in_page(PROT_NONE, kSentinel);
  GuardedPage value_page(PROT_NONE, 0);
  ASSERT_TRUE(in_page.ok() && value_page.ok());
  for (const Stream &stream : bulk_streams()) {
    const std::string encoded = encode_all(stream.values);
    ASSERT_LE(encoded.size(), in_page.size());
    const std::size_t n = stream.values.size();
    // Whole, and cut one byte short inside the last value.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}}) {
      const std::size_t avail = encoded.size() - cut;
      char *const start = in_page.put_at_end(
          std::vector<unsigned char>(encoded.begin(), encoded.begin() + avail));
      for (long *values : {reinterpret_cast<long *>(value_page.end()) - n,
                           reinterpret_cast<long *>(value_page.begin())}) {
        SCOPED_TRACE(::testing::Message() << stream.name << " cut " << cut);
        char *in = start;
        int left = static_cast<int>(avail);
        const std::size_t done = codec().read_many(&in, &left, values, n);
        EXPECT_EQ(done, n - cut);
        EXPECT_EQ(std::vector<long>(values, values + done),
                  std::vector<long>(stream.values.begin(),
                                    stream.values.begin() + done));
        const std::size_t last =
            tessera_fuzz::model_encode(stream.values.back()).size();
        EXPECT_EQ(static_cast<std::size_t>(in - start),
                  cut == 0 ? avail : encoded.size() - last);
        EXPECT_EQ(left, static_cast<int>(avail) - (in - start));
      }
    }
  }
}

// A value whose encoding takes `size` bytes (1..9), its sign from `k`.
long value_of_size(int size, int k) {
  if (size == 1) return k % 2 == 0 ? 100 - k % 200 : -1 - k % 112;
  const int bits = 8 * (size - 1);
  const auto top = static_cast<unsigned long>(1) << (bits - 1);
  const unsigned long low = static_cast<unsigned long>(k) % top;
  const auto magnitude = static_cast<long>(top | low);
  return k % 2 == 0 ? magnitude : ~magnitude;
}

// Streams of many 256-byte stretches, where a reader that takes the input
// in blocks and windows (16 bytes, 16 windows to a block) meets headers at
// every place of a window, values that run from one window or block into
// the next, and windows of sixteen one-byte values.
std::vector<Stream> long_streams() {
  std::vector<Stream> streams;
  static const char *const kNames[] = {"",       "size_1", "size_2", "size_3",
                                       "size_4", "size_5", "size_6", "size_7",
                                       "size_8", "size_9"};
  for (int size = 1; size <= 9; ++size) {
    std::vector<long> values;
    for (int k = 0; k < 400; ++k) values.push_back(value_of_size(size, k));
    streams.push_back({kNames[size], values});
  }
  std::vector<long> cycling;  // sizes 1..9 in turn: every carry occurs
  std::vector<long> random_sizes;
  std::vector<long> runs;  // runs of one-byte values between long ones
  std::mt19937_64 rng(1635);
  for (int k = 0; k < 1500; ++k) {
    cycling.push_back(value_of_size(1 + k % 9, k));
    random_sizes.push_back(value_of_size(1 + static_cast<int>(rng() % 9), k));
    runs.push_back(k % 40 < 33 ? value_of_size(1, k)
                               : value_of_size(2 + k % 8, k));
  }
  streams.push_back({"cycling_sizes", cycling});
  streams.push_back({"random_sizes", random_sizes});
  streams.push_back({"one_byte_runs", runs});
  return streams;
}

// One call for the first `count` values of each long stream, for every count
// up to a few blocks of a writer that takes values in blocks (so that every
// number of values is left after its last block) and for the whole stream,
// in rooms around the encodings' end and with room to spare: a writer that
// leaves bytes of its own past the last value, or stops elsewhere than the
// loop, differs from it.
TEST_P(VlongBulk, WritesLongStreamsAsTheOneValueLoopDoes) {
  for (const Stream &stream : long_streams()) {
    std::vector<std::size_t> counts;
    for (std::size_t c = 0; c <= 64; ++c) counts.push_back(c);
    counts.push_back(stream.values.size());
    for (std::size_t count : counts) {
      const std::vector<long> values(stream.values.begin(),
                                     stream.values.begin() + count);
      const int total = static_cast<int>(encode_all(values).size());
      for (int room : {total - 1, total, total + 1, total + 40,
                       9 * static_cast<int>(count) + 16}) {
        if (room < 0) continue;
        SCOPED_TRACE(::testing::Message()
                     << stream.name << " count " << count << " room " << room);
        ExactBuffer want_buf(static_cast<std::size_t>(room));
        char *cursor = want_buf.data.get();
        Outcome want;
        want.left = room;
        while (want.done < count &&
               codec().write(&cursor, &want.left, values[want.done]) == 0) {
          ++want.done;
        }
        want.moved = cursor - want_buf.data.get();
        want.bytes = want_buf.bytes();

        ExactBuffer buf(static_cast<std::size_t>(room));
        char *out = buf.data.get();
        Outcome got;
        got.left = room;
        got.done = codec().write_many(&out, &got.left, values.data(), count);
        got.moved = out - buf.data.get();
        got.bytes = buf.bytes();
        ASSERT_EQ(got, want);
      }
    }
  }
}

TEST_P(VlongBulk, ReadsLongStreamsAsTheOneValueLoopDoes) {
  for (const Stream &stream : long_streams()) {
    const std::string encoded = encode_all(stream.values);
    const int total = static_cast<int>(encoded.size());
    // The whole stream, and cuts around the end of one, two and three
    // blocks with the widest value after them, and inside the last values.
    std::vector<int> avails = {total, total - 1, total - 8};
    for (int blocks = 1; blocks <= 3; ++blocks) {
      for (int d = -2; d <= 9; ++d) avails.push_back(256 * blocks + 8 + d);
    }
    for (int avail : avails) {
      if (avail < 0 || avail > total) continue;
      const std::vector<unsigned char> bytes(encoded.begin(),
                                             encoded.begin() + avail);
      const std::size_t limit = stream.values.size() + 1;
      const Outcome want = read_by_loop(codec(), bytes, limit);
      // Calls below and at 32 values, where the bulk reader may take the
      // shortcut of few values, and longer ones.
      for (std::size_t chunk : {std::size_t{17}, std::size_t{31},
                                std::size_t{32}, std::size_t{300}, limit}) {
        SCOPED_TRACE(::testing::Message() << stream.name << " avail " << avail
                                          << " chunk " << chunk);
        EXPECT_EQ(read_in_calls(codec(), bytes, limit, chunk), want);
      }
    }
  }
}

TEST_P(VlongBulk, ReaderStaysInsideItsBuffersOnLongStreams) {
  // The end of each long stream that fits a page lies where the page ends,
  // whole and cut inside its last value, and is read in one call from each
  // value that leaves 240 to 300 bytes to read, about one block of a reader
  // that takes them in blocks: a load past the count faults.
  GuardedPage page(PROT_NONE, kSentinel);
  ASSERT_TRUE(page.ok());
  for (const Stream &stream : long_streams()) {
    const std::string encoded = encode_all(stream.values);
    if (encoded.size() > page.size()) continue;
    const std::size_t last =
        tessera_fuzz::model_encode(stream.values.back()).size();
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}}) {
      const std::size_t end = encoded.size() - cut;
      char *const bytes = page.put_at_end(
          std::vector<unsigned char>(encoded.begin(), encoded.begin() + end));
      std::size_t from = 0;  // where value `first` starts
      for (std::size_t first = 0; first < stream.values.size(); ++first) {
        const std::size_t avail = end - from;
        const std::size_t size =
            tessera_fuzz::model_encode(stream.values[first]).size();
        if (avail < 240 || avail > 300) {
          from += size;
          continue;
        }
        SCOPED_TRACE(::testing::Message()
                     << stream.name << " cut " << cut << " from " << first);
        const std::size_t n = stream.values.size() - first;
        char *in = bytes + from;
        int left = static_cast<int>(avail);
        std::vector<long> got(n, kUnwritten);
        const std::size_t done = codec().read_many(&in, &left, got.data(), n);
        std::vector<long> want(stream.values.begin() + first,
                               stream.values.end());
        if (cut != 0) want.back() = kUnwritten;
        EXPECT_EQ(done, cut == 0 ? n : n - 1);
        EXPECT_EQ(got, want);
        EXPECT_EQ(in - bytes, static_cast<std::ptrdiff_t>(
                                  cut == 0 ? end : encoded.size() - last));
        EXPECT_EQ(left, static_cast<int>(avail) - (in - (bytes + from)));
        from += size;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, VlongBulk,
                         ::testing::ValuesIn(tessera_fuzz::all_codecs()),
                         [](const ::testing::TestParamInfo<Codec> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
