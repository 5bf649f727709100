// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The codec and the hashes never allocate. This executable links the
// counting allocation functions of support/allocation_control, to which the
// library's calls would bind at run time.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "support/allocation_control.h"
#include "tessera/lookup3.h"
#include "tessera/vlong.h"

namespace {

// Each test sizes its containers first, reads the running allocation count, makes the library
// calls, and reads the count again before any check that might allocate. The difference between
// the two readings is the result. Vectors must therefore not grow between the readings, or their
// own allocations would be counted as the library's.
TEST(NoAllocation, TheCounterSeesAllocations) {
  // Without this the tests below could pass with a counter that counts
  // nothing. A direct call, unlike a new-expression, may not be optimised
  // away.
  const long before = tessera_test::allocations_made();
  void *block = ::operator new(100);
  const long made = tessera_test::allocations_made() - before;
  ::operator delete(block);
  EXPECT_EQ(made, 1);
}

TEST(NoAllocation, CodecWritesAndReadsWithoutAllocating) {
  std::mt19937_64 rng(7);
  std::vector<long> values(4096);
  // An arithmetic shift by 0 to 63 gives values of every magnitude and both signs; a shift by 63
  // leaves only 0 or -1.
  for (long &v : values) v = static_cast<long>(rng()) >> (rng() % 64);
  std::vector<char> buf(values.size() * 9 + 1);
  // The spare element lets the read loop end because the input runs out, not because the output is
  // full.
  std::vector<long> decoded(values.size() + 1);

  const long before = tessera_test::allocations_made();
  char *out = buf.data();
  int room = static_cast<int>(buf.size());
  // This assertion runs inside the counted stretch, so its passing path must not allocate either.
  for (long v : values) ASSERT_EQ(write_vlong(&out, &room, v), 0);
  char *tight = buf.data();
  int zero = 0;
  // With no room the write returns -1, so the failure path is counted too.
  EXPECT_EQ(write_vlong(&tight, &zero, 1), -1);
  char *in = buf.data();
  int avail = static_cast<int>(out - buf.data());
  std::size_t n = 0;
  while (n < decoded.size() && read_vlong(&in, &avail, &decoded[n]) == 0) ++n;
  EXPECT_EQ(tessera_test::allocations_made() - before, 0);
  EXPECT_EQ(avail, 0);
  decoded.resize(n);
  EXPECT_EQ(decoded, values);
}

TEST(NoAllocation, HashesDoNotAllocate) {
  // The furthest read ends at byte 3 + 4096 = 4099, within the 4100 bytes held here.
  std::vector<std::uint32_t> words(1024 + 1, 0x9e3779b9u);
  const auto *bytes = reinterpret_cast<const unsigned char *>(words.data());
  std::uint32_t mix = 0;

  const long before = tessera_test::allocations_made();
  for (std::size_t n : {0, 1, 3, 4, 12, 13, 24, 25, 100, 4096}) {
    // The words are aligned to four bytes, so these offsets give the byte hashes every alignment
    // within a word.
    for (int offset = 0; offset < 4; ++offset) {
      mix ^= hashlittle(bytes + offset, n, mix);
      mix ^= hashbig(bytes + offset, n, mix);
      std::uint32_t pc = mix, pb = 1;
      hashlittle2(bytes + offset, n, &pc, &pb);
      mix ^= pc ^ pb;
    }
    // The length here is in words, so 13 bytes become 3 words and lengths below 4 become 0.
    mix ^= hashword(words.data(), n / 4, mix);
    std::uint32_t pc = mix, pb = 2;
    hashword2(words.data(), n / 4, &pc, &pb);
    mix ^= pc ^ pb;
  }
  EXPECT_EQ(tessera_test::allocations_made() - before, 0);
}

TEST(NoAllocation, BulkCodecAndManyKeysDoNotAllocate) {
  std::mt19937_64 rng(9);
  std::vector<long> values(4096);
  for (long &v : values) v = static_cast<long>(rng()) >> (rng() % 64);
  std::vector<char> buf(values.size() * 9);
  std::vector<long> decoded(values.size());
  std::vector<const void *> keys;
  std::vector<std::size_t> lengths;
  for (std::size_t k = 0; k < 200; ++k) {
    // Keys overlap, each starting one byte after the last. The pointers stay valid because buf is
    // never resized, and hashing happens after the encoder has filled it.
    keys.push_back(buf.data() + k);
    lengths.push_back(k * 13 % 500);
  }
  std::vector<std::uint32_t> hashes(keys.size());

  const long before = tessera_test::allocations_made();
  char *out = buf.data();
  int room = static_cast<int>(buf.size());
  const std::size_t written =
      tessera_write_vlongs(&out, &room, values.data(), values.size());
  char *in = buf.data();
  int avail = static_cast<int>(out - buf.data());
  const std::size_t read =
      tessera_read_vlongs(&in, &avail, decoded.data(), decoded.size());
  tessera_hashlittle_many(keys.data(), lengths.data(), keys.size(), 3,
                          hashes.data());
  EXPECT_EQ(tessera_test::allocations_made() - before, 0);
  EXPECT_EQ(written, values.size());
  EXPECT_EQ(read, values.size());
  EXPECT_EQ(decoded, values);
  // The last key, of 199 * 13 % 500 = 87 bytes, must hash as it does alone with the same seed.
  EXPECT_EQ(hashes[199], hashlittle(keys[199], lengths[199], 3));
}

}  // namespace
