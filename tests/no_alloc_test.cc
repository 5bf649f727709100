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
  for (long &v : values) v = static_cast<long>(rng()) >> (rng() % 64);
  std::vector<char> buf(values.size() * 9 + 1);
  std::vector<long> decoded(values.size() + 1);

  const long before = tessera_test::allocations_made();
  char *out = buf.data();
  int room = static_cast<int>(buf.size());
  for (long v : values) ASSERT_EQ(write_vlong(&out, &room, v), 0);
  char *tight = buf.data();
  int zero = 0;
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
  std::vector<std::uint32_t> words(1024 + 1, 0x9e3779b9u);
  const auto *bytes = reinterpret_cast<const unsigned char *>(words.data());
  std::uint32_t mix = 0;

  const long before = tessera_test::allocations_made();
  for (std::size_t n : {0, 1, 3, 4, 12, 13, 24, 25, 100, 4096}) {
    for (int offset = 0; offset < 4; ++offset) {
      mix ^= hashlittle(bytes + offset, n, mix);
      mix ^= hashbig(bytes + offset, n, mix);
      std::uint32_t pc = mix, pb = 1;
      hashlittle2(bytes + offset, n, &pc, &pb);
      mix ^= pc ^ pb;
    }
    mix ^= hashword(words.data(), n / 4, mix);
    std::uint32_t pc = mix, pb = 2;
    hashword2(words.data(), n / 4, &pc, &pb);
    mix ^= pc ^ pb;
  }
  EXPECT_EQ(tessera_test::allocations_made() - before, 0);
}

}  // namespace
