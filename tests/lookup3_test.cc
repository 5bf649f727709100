// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "tessera/lookup3.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "lookup3/kernels.h"
#include "support/guarded_page.h"
#include "support/lookup3_model.h"

// Checks hashword, hashword2, hashlittle, hashlittle2 and hashbig against literal hashes, against
// a reference model and against one another. The literals are expected of the library and the
// model alike, which lets later tests use the model as the yardstick for keys that have no
// literal. Random keys come from a seeded generator, so a failure repeats from run to run. Two
// fixtures supply mapped memory: one sets keys against inaccessible pages, the other maps a key
// longer than 2^32 bytes. The two-result functions take their seeds from the words they overwrite,
// so pc and pb are set again before a call.
extern "C" uint32_t lookup3_hashlittle_from_c(const void *key, size_t length,
                                              uint32_t initval);

namespace {

static_assert(noexcept(hashword(nullptr, 0, 0)), "C ABI is noexcept");
static_assert(noexcept(hashword2(nullptr, 0, nullptr, nullptr)),
              "C ABI is noexcept");
static_assert(noexcept(hashlittle(nullptr, 0, 0)), "C ABI is noexcept");
static_assert(noexcept(hashlittle2(nullptr, 0, nullptr, nullptr)),
              "C ABI is noexcept");
static_assert(noexcept(hashbig(nullptr, 0, 0)), "C ABI is noexcept");
static_assert(noexcept(tessera_hashlittle_many(nullptr, nullptr, 0, 0,
                                               nullptr)),
              "C ABI is noexcept");

// The library against a reference model written from the definition
// (support/lookup3_model.h).
using tessera_test::GuardedPage;
using tessera_test::lookup3_model::hash_bytes;
using tessera_test::lookup3_model::hash_words;
using tessera_test::lookup3_model::Order;
using tessera_test::lookup3_model::State;
using tessera_test::lookup3_model::words_of;

// ---------------------------------------------------------------------------
// Keys and their placement.

// Bytes of every value, high bit set in about half of them, from a fixed seed.
std::vector<unsigned char> random_bytes(std::size_t n, unsigned seed = 7) {
  // One generator step per byte, of which the low eight bits are kept. Calls with the same seed
  // agree on their common prefix, so a 5-byte key is the start of an 8-byte one unless the caller
  // varies the seed with the length.
  std::mt19937 gen(seed);
  std::vector<unsigned char> out(n);
  for (auto &byte : out) byte = static_cast<unsigned char>(gen());
  return out;
}

// A heap block of exactly `offset` + `bytes.size()` bytes holding the key at
// `offset`, so that the sanitizers flag a read one byte past its end, and the
// key's address has the chosen remainder modulo 4 (operator new aligns to 16).
class PlacedKey {
 public:
  // An empty key gets one spare byte so that key_ still points inside the block: length 0 at
  // offset 3 allocates 4 bytes and key_ is the last of them. Length 5 at offset 3 allocates 8,
  // with nothing after the key.
  PlacedKey(const unsigned char *bytes, std::size_t length, std::size_t offset)
      : storage_(new unsigned char[offset + length + (length == 0)]),
        key_(storage_.get() + offset),
        length_(length) {
    // The data() of an empty vector may be null, and memcpy must not be given a null pointer even
    // for zero bytes.
    if (length != 0) std::memcpy(key_, bytes, length);
  }
  const unsigned char *data() const { return key_; }
  std::size_t size() const { return length_; }

 private:
  // Must stay declared before key_: members are initialised in declaration order, and key_ is
  // computed from storage_.get(). The block is freed with the object, so data() must not outlive
  // it.
  std::unique_ptr<unsigned char[]> storage_;
  unsigned char *key_;
  std::size_t length_;
};

// Lengths 0..64 cover keys of 0..5 blocks with every tail, among them 3, 4 and
// 6 words and 12/13 and 24/25 bytes; a few long ones run many blocks.
std::vector<std::size_t> test_lengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 64; ++n) lengths.push_back(n);
  // None of these is a multiple of 12, so each ends in a tail after its full blocks: 255 leaves 3
  // bytes, 1000 leaves 4 and 4099 leaves 7.
  for (std::size_t n : {255u, 1000u, 4099u}) lengths.push_back(n);
  return lengths;
}

// The last seed makes the start state wrap in 32 bits: 0xdeadbeef + 0xffffffff is 0xdeadbeee.
const uint32_t kSeeds[] = {0u, 1u, 0x9e3779b9u, 0xffffffffu};

// ---------------------------------------------------------------------------
// Known values.

struct WordCase {
  std::vector<uint32_t> words;
  uint32_t seed;
  uint32_t hash;
};

// The empty rows show the start state unmixed: no words and seed 1 give 0xdeadbeef + 1 =
// 0xdeadbef0.
TEST(Lookup3Values, Hashword) {
  const WordCase cases[] = {
      {{}, 0, 0xdeadbeef},           {{}, 1, 0xdeadbef0},
      {{1}, 0, 0x72a82a9b},          {{1, 2, 3}, 0, 0xa46158f5},
      {{1, 2, 3, 4}, 0, 0x66491246}, {{1, 2, 3, 4}, 1, 0x044ec9ea},
  };
  for (const WordCase &t : cases) {
    SCOPED_TRACE(::testing::Message()
                 << t.words.size() << " words, seed " << t.seed);
    EXPECT_EQ(hashword(t.words.data(), t.words.size(), t.seed), t.hash);
    EXPECT_EQ(hash_words(t.words, t.seed).c, t.hash);
  }
}

// pc takes the primary seed in and the model's c out, pb the secondary seed in and b out. For {1,
// 2, 3} with both seeds 0, pc_out is the hashword value 0xa46158f5 from the table above; setting
// only pb_in to 1 changes both results.
struct WordCase2 {
  std::vector<uint32_t> words;
  uint32_t pc_in, pb_in, pc_out, pb_out;
};

TEST(Lookup3Values, Hashword2) {
  const WordCase2 cases[] = {
      {{1, 2, 3}, 0, 0, 0xa46158f5, 0x45915a7e},
      {{1, 2, 3}, 0, 1, 0x952a7d74, 0xb9b69243},
      {{}, 0, 1, 0xdeadbef0, 0xdeadbeef},
  };
  for (const WordCase2 &t : cases) {
    SCOPED_TRACE(::testing::Message() << t.words.size() << " words, seeds "
                                      << t.pc_in << ", " << t.pb_in);
    // Copies, because hashword2 writes its results over the seeds and the model still needs the
    // original ones below.
    uint32_t pc = t.pc_in, pb = t.pb_in;
    hashword2(t.words.data(), t.words.size(), &pc, &pb);
    EXPECT_EQ(pc, t.pc_out);
    EXPECT_EQ(pb, t.pb_out);
    const State ref = hash_words(t.words, t.pc_in, t.pb_in);
    EXPECT_EQ(ref.c, t.pc_out);
    EXPECT_EQ(ref.b, t.pb_out);
  }
}

// The empty key has the same hash in both byte orders, since there is no byte to arrange; the
// other rows differ between little and big.
struct ByteCase {
  std::string key;
  uint32_t little0, little1, big0, big1;  // with seeds 0 and 1
};

TEST(Lookup3Values, HashlittleAndHashbig) {
  const ByteCase cases[] = {
      {"", 0xdeadbeef, 0xdeadbef0, 0xdeadbeef, 0xdeadbef0},
      {"a", 0x58d68708, 0x42b17671, 0xe4ecaa40, 0x3358a059},
      {"abc", 0x0e397631, 0xf9f08e9e, 0xb94b42a0, 0x86b2b36f},
      {"abcd", 0xb5f4889c, 0x9669f924, 0x9fd986e3, 0x773c5a3e},
      {"abcdefghijkl", 0x4012f87b, 0xa0c525be, 0xfa89d110, 0x0abf74bd},
      {"abcdefghijklm", 0x928128f9, 0x8675b9c8, 0x5699f99f, 0x866668f0},
  };
  for (const ByteCase &t : cases) {
    SCOPED_TRACE("key \"" + t.key + "\"");
    const char *key = t.key.data();
    const std::size_t n = t.key.size();
    EXPECT_EQ(hashlittle(key, n, 0), t.little0);
    EXPECT_EQ(hashlittle(key, n, 1), t.little1);
    EXPECT_EQ(hashbig(key, n, 0), t.big0);
    EXPECT_EQ(hashbig(key, n, 1), t.big1);
    EXPECT_EQ(hash_bytes(t.key, Order::kLittle, 0).c, t.little0);
    EXPECT_EQ(hash_bytes(t.key, Order::kLittle, 1).c, t.little1);
    EXPECT_EQ(hash_bytes(t.key, Order::kBig, 0).c, t.big0);
    EXPECT_EQ(hash_bytes(t.key, Order::kBig, 1).c, t.big1);
  }
}

// The "abc" rows with pb_in 0 repeat the hashlittle values in pc_out: 0x0e397631 for pc_in 0 and
// 0xf9f08e9e for pc_in 1.
struct ByteCase2 {
  std::string key;
  uint32_t pc_in, pb_in, pc_out, pb_out;
};

TEST(Lookup3Values, Hashlittle2) {
  const ByteCase2 cases[] = {
      {"", 0, 1, 0xdeadbef0, 0xdeadbeef},
      {"abc", 0, 0, 0x0e397631, 0x3c03be9e},
      {"abc", 1, 0, 0xf9f08e9e, 0x1cefbed1},
      {"abc", 0, 1, 0x7f0b6e21, 0xf394bcfa},
      {"abcdefghijklm", 0, 0, 0x928128f9, 0x0f04ab68},
  };
  for (const ByteCase2 &t : cases) {
    SCOPED_TRACE(::testing::Message() << "key \"" << t.key << "\", seeds "
                                      << t.pc_in << ", " << t.pb_in);
    uint32_t pc = t.pc_in, pb = t.pb_in;
    hashlittle2(t.key.data(), t.key.size(), &pc, &pb);
    EXPECT_EQ(pc, t.pc_out);
    EXPECT_EQ(pb, t.pb_out);
    const State ref = hash_bytes(t.key, Order::kLittle, t.pc_in, t.pb_in);
    EXPECT_EQ(ref.c, t.pc_out);
    EXPECT_EQ(ref.b, t.pb_out);
  }
}

TEST(Lookup3Values, HeaderServesCCallers) {
  // The call passes through a function compiled as C, so a C linkage mismatch stops the link. The
  // value is the one hashlittle has for "abcd" with seed 0 in the table above.
  EXPECT_EQ(lookup3_hashlittle_from_c("abcd", 4, 0), 0xb5f4889cu);
}

// ---------------------------------------------------------------------------
// Every function against the byte-wise definition.

TEST(Lookup3Definition, ByteHashesAtEveryLengthOffsetAndSeed) {
  for (std::size_t length : test_lengths()) {
    // The length doubles as the random seed, so keys of different lengths differ in content
    // instead of being prefixes of one another.
    const std::vector<unsigned char> bytes = random_bytes(length, length);
    for (std::size_t offset = 0; offset < 4; ++offset) {
      const PlacedKey key(bytes.data(), length, offset);
      for (uint32_t seed : kSeeds) {
        SCOPED_TRACE(::testing::Message() << "length " << length << ", offset "
                                          << offset << ", seed " << seed);
        const State little =
            hash_bytes(key.data(), length, Order::kLittle, seed);
        const State big = hash_bytes(key.data(), length, Order::kBig, seed);
        EXPECT_EQ(hashlittle(key.data(), length, seed), little.c);
        EXPECT_EQ(hashbig(key.data(), length, seed), big.c);

        // seed and seed2 differ in the same bits whatever the seed is, so they are not equal and a
        // mix-up of the two shows in the results. Seed 0 gives 0xa42e166a.
        const uint32_t seed2 = ~seed ^ 0x5bd1e995u;
        const State little2 =
            hash_bytes(key.data(), length, Order::kLittle, seed, seed2);
        uint32_t pc = seed, pb = seed2;
        hashlittle2(key.data(), length, &pc, &pb);
        EXPECT_EQ(pc, little2.c);
        EXPECT_EQ(pb, little2.b);
      }
    }
  }
}

TEST(Lookup3Definition, WordHashesAtEveryLengthAndSeed) {
  for (std::size_t n_words = 0; n_words <= 40; ++n_words) {
    // With the fixed seed 99 each key extends the one before it by a word, so neighbouring rounds
    // differ in length and last word alone.
    const std::vector<unsigned char> bytes = random_bytes(4 * n_words, 99);
    const std::vector<uint32_t> words =
        words_of(bytes.data(), n_words, Order::kLittle);
    for (uint32_t seed : kSeeds) {
      SCOPED_TRACE(::testing::Message() << n_words << " words, seed " << seed);
      EXPECT_EQ(hashword(words.data(), n_words, seed),
                hash_words(words, seed).c);
      // The product wraps modulo 2^32. Adding 1 keeps the secondary seed from being 0 when seed is
      // 0, a case in which pc would merely repeat the hashword result.
      const uint32_t seed2 = seed * 2654435761u + 1;
      const State ref = hash_words(words, seed, seed2);
      uint32_t pc = seed, pb = seed2;
      hashword2(words.data(), n_words, &pc, &pb);
      EXPECT_EQ(pc, ref.c);
      EXPECT_EQ(pb, ref.b);
    }
  }
}

// ---------------------------------------------------------------------------
// Relations between the functions that hold for every key.

TEST(Lookup3Relations, AddressOffsetDoesNotChangeTheHash) {
  for (std::size_t length : test_lengths()) {
    const std::vector<unsigned char> bytes = random_bytes(length, 3 * length);
    // The copy at offset 0 is the baseline; the copies at offsets 1 to 3 must hash to the same
    // values. The model plays no part here, so this holds the library to itself.
    const PlacedKey aligned(bytes.data(), length, 0);
    for (uint32_t seed : kSeeds) {
      const uint32_t little = hashlittle(aligned.data(), length, seed);
      const uint32_t big = hashbig(aligned.data(), length, seed);
      uint32_t pc0 = seed, pb0 = seed ^ 0xa5a5a5a5u;
      hashlittle2(aligned.data(), length, &pc0, &pb0);
      for (std::size_t offset = 1; offset < 4; ++offset) {
        SCOPED_TRACE(::testing::Message() << "length " << length << ", offset "
                                          << offset << ", seed " << seed);
        const PlacedKey moved(bytes.data(), length, offset);
        EXPECT_EQ(hashlittle(moved.data(), length, seed), little);
        EXPECT_EQ(hashbig(moved.data(), length, seed), big);
        uint32_t pc = seed, pb = seed ^ 0xa5a5a5a5u;
        hashlittle2(moved.data(), length, &pc, &pb);
        EXPECT_EQ(pc, pc0);
        EXPECT_EQ(pb, pb0);
      }
    }
  }
}

// Lengths are whole words because a byte tail has no hashword counterpart. The bytes 01 00 00 00
// form the word 1 in little order and 0x01000000 in big order, so each byte hash needs its own
// word vector.
TEST(Lookup3Relations, WholeWordKeysMatchHashwordInEachByteOrder) {
  for (std::size_t n_words = 0; n_words <= 16; ++n_words) {
    const std::vector<unsigned char> bytes = random_bytes(4 * n_words, 5);
    const std::vector<uint32_t> little =
        words_of(bytes.data(), n_words, Order::kLittle);
    const std::vector<uint32_t> big =
        words_of(bytes.data(), n_words, Order::kBig);
    for (uint32_t seed : kSeeds) {
      SCOPED_TRACE(::testing::Message() << n_words << " words, seed " << seed);
      EXPECT_EQ(hashlittle(bytes.data(), bytes.size(), seed),
                hashword(little.data(), n_words, seed));
      EXPECT_EQ(hashbig(bytes.data(), bytes.size(), seed),
                hashword(big.data(), n_words, seed));

      // Separate pairs with equal seeds: sharing one pair would feed the results of the first call
      // to the second as seeds.
      uint32_t pc_bytes = seed, pb_bytes = ~seed;
      uint32_t pc_words = seed, pb_words = ~seed;
      hashlittle2(bytes.data(), bytes.size(), &pc_bytes, &pb_bytes);
      hashword2(little.data(), n_words, &pc_words, &pb_words);
      EXPECT_EQ(pc_bytes, pc_words);
      EXPECT_EQ(pb_bytes, pb_words);
    }
  }
}

// With pb 0 on entry, pc must come out as the one-result hash, so a caller can add a second result
// without changing the first.
TEST(Lookup3Relations, ZeroSecondarySeedGivesTheOneResultHash) {
  for (std::size_t length : test_lengths()) {
    const std::vector<unsigned char> bytes = random_bytes(length, length + 1);
    // Rounds down to whole words, so a length of 13 gives 3 words and lengths below 4 give an
    // empty vector.
    const std::vector<uint32_t> words =
        words_of(bytes.data(), length / 4, Order::kLittle);
    for (uint32_t seed : kSeeds) {
      SCOPED_TRACE(::testing::Message()
                   << "length " << length << ", seed " << seed);
      uint32_t pc = seed, pb = 0;
      hashlittle2(bytes.data(), length, &pc, &pb);
      EXPECT_EQ(pc, hashlittle(bytes.data(), length, seed));

      pc = seed, pb = 0;
      hashword2(words.data(), words.size(), &pc, &pb);
      EXPECT_EQ(pc, hashword(words.data(), words.size(), seed));
    }
  }
}

// c is stored before b, so a single word given for both ends holding b.
TEST(Lookup3Relations, OneWordForBothResultsEndsHoldingTheSecondary) {
  // The word calls see length / 4 words, here 0, 0, 1, 3, 3, 6 and 16.
  for (std::size_t length : {0u, 1u, 4u, 12u, 13u, 25u, 64u}) {
    const std::vector<unsigned char> bytes = random_bytes(length, 11);
    const std::vector<uint32_t> words =
        words_of(bytes.data(), length / 4, Order::kLittle);
    for (uint32_t seed : kSeeds) {
      SCOPED_TRACE(::testing::Message()
                   << "length " << length << ", seed " << seed);
      // Both seeds are equal because a shared word supplies the same value for each. With an empty
      // key and seed 1, pc ends as 0xdeadbef1 and pb as 0xdeadbef0, so the shared word must end as
      // 0xdeadbef0.
      uint32_t pc = seed, pb = seed;
      hashlittle2(bytes.data(), length, &pc, &pb);
      uint32_t shared = seed;
      hashlittle2(bytes.data(), length, &shared, &shared);
      EXPECT_EQ(shared, pb);

      pc = seed, pb = seed;
      hashword2(words.data(), words.size(), &pc, &pb);
      shared = seed;
      hashword2(words.data(), words.size(), &shared, &shared);
      EXPECT_EQ(shared, pb);
    }
  }
}

// A null key is allowed when the length is 0; reading through it would fault. The expected sums
// are unsigned and wrap.
TEST(Lookup3Relations, EmptyKeyIsNotReadAndGivesTheStartState) {
  for (uint32_t seed : kSeeds) {
    EXPECT_EQ(hashword(nullptr, 0, seed), 0xdeadbeefu + seed);
    EXPECT_EQ(hashlittle(nullptr, 0, seed), 0xdeadbeefu + seed);
    EXPECT_EQ(hashbig(nullptr, 0, seed), 0xdeadbeefu + seed);
  }
}

TEST(Lookup3Relations, EmptyKeyReadsAndWritesBothWords) {
  const uint32_t pairs[][2] = {{0, 0}, {0, 1}, {7, 0x100}, {0xffffffff, 2}};
  for (const auto &seeds : pairs) {
    SCOPED_TRACE(::testing::Message()
                 << "seeds " << seeds[0] << ", " << seeds[1]);
    // The secondary seed enters c but not b. Seeds 7 and 0x100 give pc 0xdeadbff6 and pb
    // 0xdeadbef6; seeds 0xffffffff and 2 wrap to 0xdeadbef0 and 0xdeadbeee.
    const uint32_t want_pc = 0xdeadbeefu + seeds[0] + seeds[1];
    const uint32_t want_pb = 0xdeadbeefu + seeds[0];
    uint32_t pc = seeds[0], pb = seeds[1];
    hashword2(nullptr, 0, &pc, &pb);
    EXPECT_EQ(pc, want_pc);
    EXPECT_EQ(pb, want_pb);
    pc = seeds[0], pb = seeds[1];
    hashlittle2(nullptr, 0, &pc, &pb);
    EXPECT_EQ(pc, want_pc);
    EXPECT_EQ(pb, want_pb);
  }
}

// ---------------------------------------------------------------------------
// Keys at the edges of readable memory: a readable page between two
// inaccessible ones, so any read past either end of a key faults.

class Lookup3Guarded : public ::testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so the tests can rely on a
  // mapped and filled page.
  void SetUp() override {
    ASSERT_TRUE(page_.ok()) << std::strerror(errno);
    const std::vector<unsigned char> bytes = random_bytes(page_.size(), 17);
    std::memcpy(readable_begin(), bytes.data(), page_.size());
  }

  unsigned char *readable_begin() const {
    return reinterpret_cast<unsigned char *>(page_.begin());
  }
  // One past the last readable byte: keys are placed by counting back from it, and it must not be
  // dereferenced.
  unsigned char *readable_end() const {
    return reinterpret_cast<unsigned char *>(page_.end());
  }

  // Checks the three byte hashes of the `length` bytes at `key` against the
  // definition. A read outside the readable page ends the test with a fault.
  static void expect_byte_hashes(const unsigned char *key, std::size_t length) {
    // The length serves as the seed too, so each length is hashed from a different seed without
    // another loop.
    const uint32_t seed = static_cast<uint32_t>(length);
    EXPECT_EQ(hashlittle(key, length, seed),
              hash_bytes(key, length, Order::kLittle, seed).c);
    EXPECT_EQ(hashbig(key, length, seed),
              hash_bytes(key, length, Order::kBig, seed).c);
    const State ref = hash_bytes(key, length, Order::kLittle, seed, 1);
    uint32_t pc = seed, pb = 1;
    hashlittle2(key, length, &pc, &pb);
    EXPECT_EQ(pc, ref.c);
    EXPECT_EQ(pb, ref.b);
  }

  // GoogleTest builds a new fixture for each test, so each has its own page; the fixed seed in
  // SetUp gives them all the same contents.
  GuardedPage page_{PROT_NONE, 0};
};

// The key's end sits on a page boundary, so its start has the remainder
// (-length) mod 4: the lengths 0..64 give every remainder and every tail.
TEST_F(Lookup3Guarded, KeyEndingAtUnreadableMemory) {
  // Length 0 puts the key pointer exactly on the inaccessible page, so even one byte read would
  // fault. Length 5 starts at remainder 3.
  for (std::size_t length = 0; length <= 64; ++length) {
    SCOPED_TRACE(::testing::Message() << "length " << length);
    expect_byte_hashes(readable_end() - length, length);
  }
}

// Also with the key's end at every remainder: it starts on the boundary.
TEST_F(Lookup3Guarded, KeyStartingAfterUnreadableMemory) {
  for (std::size_t length = 0; length <= 64; ++length) {
    SCOPED_TRACE(::testing::Message() << "length " << length);
    expect_byte_hashes(readable_begin(), length);
  }
}

TEST_F(Lookup3Guarded, WordKeyEndingAtUnreadableMemory) {
  for (std::size_t n_words = 0; n_words <= 16; ++n_words) {
    SCOPED_TRACE(::testing::Message() << n_words << " words");
    // A page boundary minus a multiple of 4 is itself a multiple of 4, so the pointer is aligned
    // for the uint32_t access below.
    const unsigned char *at = readable_end() - 4 * n_words;
    // The model takes a vector, so it gets a copy, while the library must walk the words in place
    // beside the inaccessible page.
    const std::vector<uint32_t> copy = words_of(at, n_words, Order::kLittle);
    const uint32_t *k = reinterpret_cast<const uint32_t *>(at);
    EXPECT_EQ(hashword(k, n_words, 3), hash_words(copy, 3).c);
    const State ref = hash_words(copy, 3, 4);
    uint32_t pc = 3, pb = 4;
    hashword2(k, n_words, &pc, &pb);
    EXPECT_EQ(pc, ref.c);
    EXPECT_EQ(pb, ref.b);
  }
}

// ---------------------------------------------------------------------------
// Many keys in one call, against one hashlittle call per key, for the
// exported function and every kernel of the family's list that this processor
// can run (a kernel it cannot run is skipped, with a message).

using ManyFn = void(const void *const *keys, const size_t *lengths,
                    size_t count, uint32_t initval, uint32_t *hashes) noexcept;

struct ManyHasher {
  const char *name;
  ManyFn *hash;
  bool runs_here;
};

void PrintTo(const ManyHasher &h, std::ostream *os) { *os << h.name; }

// The exported function, then every kernel of the family's list
// (src/lookup3/kernels.h), called directly.
std::vector<ManyHasher> many_hashers() {
  std::vector<ManyHasher> hashers = {
      {"exported", tessera_hashlittle_many, true}};
  for (const auto &k : tessera::lookup3::every_kernel()) {
    hashers.push_back({k.name, k.hash_many, k.runs_here});
  }
  return hashers;
}

class Lookup3Many : public ::testing::TestWithParam<ManyHasher> {
 protected:
  void SetUp() override {
    if (!GetParam().runs_here) {
      GTEST_SKIP() << "this processor lacks the instructions of the "
                   << GetParam().name << " kernel";
    }
  }
  // Hashes keys[first, first + count) in one call and checks each against
  // hashlittle; the word after the last hash must stay as it was.
  void expect_each_key(const std::vector<const void *> &keys,
                       const std::vector<size_t> &lengths, size_t first,
                       size_t count, uint32_t seed) const {
    std::vector<uint32_t> hashes(count + 1, 0x5a5a5a5au);
    GetParam().hash(keys.data() + first, lengths.data() + first, count, seed,
                    hashes.data());
    for (size_t k = 0; k < count; ++k) {
      ASSERT_EQ(hashes[k],
                hashlittle(keys[first + k], lengths[first + k], seed))
          << "key " << first + k << " of length " << lengths[first + k];
    }
    EXPECT_EQ(hashes[count], 0x5a5a5a5au);
  }
};

TEST_P(Lookup3Many, MatchesHashlittleAtEveryLengthAndAlignment) {
  // Each key in a heap block of its own size, so that the sanitizers flag a
  // read past it; lengths and alignments shuffled, so that keys of every
  // length meet in one call.
  std::vector<PlacedKey> placed;
  for (std::size_t length : test_lengths()) {
    const std::vector<unsigned char> bytes = random_bytes(length, 5 * length);
    for (std::size_t offset = 0; offset < 8; ++offset) {
      placed.emplace_back(bytes.data(), length, offset);
    }
  }
  std::shuffle(placed.begin(), placed.end(), std::mt19937(35));
  std::vector<const void *> keys;
  std::vector<size_t> lengths;
  for (const PlacedKey &key : placed) {
    keys.push_back(key.data());
    lengths.push_back(key.size());
  }
  for (uint32_t seed : kSeeds) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    expect_each_key(keys, lengths, 0, keys.size(), seed);
    // Every count up to two groups of the widest kernel and a few more,
    // from starts that put different keys in its first lane.
    for (size_t count = 0; count <= 35; ++count) {
      for (size_t first : {size_t{0}, size_t{3}, keys.size() - count}) {
        expect_each_key(keys, lengths, first, count, seed);
      }
    }
  }
}

TEST_P(Lookup3Many, OverlappingAndRepeatedKeys) {
  const std::vector<unsigned char> bytes = random_bytes(300, 41);
  std::vector<const void *> keys;
  std::vector<size_t> lengths;
  // Windows of one buffer at every start and of several lengths, each
  // overlapping its neighbours, then one pointer with many lengths, then one
  // key over and over.
  for (size_t start = 0; start < 40; ++start) {
    for (size_t length : {size_t{0}, size_t{5}, size_t{12}, size_t{13},
                          size_t{64}, size_t{260 - start}}) {
      keys.push_back(bytes.data() + start);
      lengths.push_back(length);
    }
  }
  for (size_t length = 0; length <= 300; length += 7) {
    keys.push_back(bytes.data());
    lengths.push_back(length);
  }
  for (int k = 0; k < 20; ++k) {
    keys.push_back(bytes.data() + 1);
    lengths.push_back(27);
  }
  for (uint32_t seed : kSeeds) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    expect_each_key(keys, lengths, 0, keys.size(), seed);
  }
}

TEST_P(Lookup3Many, KeysAtTheEdgesOfReadableMemory) {
  // Every key ends where a readable page ends, or starts where it starts,
  // with inaccessible pages on both sides: a read past either end of any key
  // faults.
  GuardedPage page(PROT_NONE, 0);
  ASSERT_TRUE(page.ok()) << std::strerror(errno);
  const std::vector<unsigned char> bytes = random_bytes(page.size(), 23);
  std::memcpy(page.begin(), bytes.data(), page.size());
  std::vector<const void *> keys;
  std::vector<size_t> lengths;
  std::vector<size_t> all_lengths = test_lengths();
  all_lengths.push_back(page.size());
  for (size_t length : all_lengths) {
    if (length > page.size()) continue;
    keys.push_back(page.end() - length);
    lengths.push_back(length);
    keys.push_back(page.begin());
    lengths.push_back(length);
  }
  for (uint32_t seed : kSeeds) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    expect_each_key(keys, lengths, 0, keys.size(), seed);
  }
}

TEST_P(Lookup3Many, CallsOfShortKeysOnlyInHeapBlocksAndAtPageEdges) {
  // Calls whose keys are all short (0 to 24 bytes, a few blocks at most), as
  // a kernel may take such calls down a path of their own: every tail length
  // at every alignment, each key in a heap block of its own size, then at
  // the start and at the end of a readable page between inaccessible ones.
  std::vector<PlacedKey> placed;
  for (size_t length = 0; length <= 24; ++length) {
    const std::vector<unsigned char> bytes = random_bytes(length, 7 * length);
    for (size_t offset = 0; offset < 8; ++offset) {
      placed.emplace_back(bytes.data(), length, offset);
    }
  }
  std::shuffle(placed.begin(), placed.end(), std::mt19937(24));
  std::vector<const void *> keys;
  std::vector<size_t> lengths;
  for (const PlacedKey &key : placed) {
    keys.push_back(key.data());
    lengths.push_back(key.size());
  }
  GuardedPage page(PROT_NONE, 0);
  ASSERT_TRUE(page.ok()) << std::strerror(errno);
  const std::vector<unsigned char> bytes = random_bytes(page.size(), 29);
  std::memcpy(page.begin(), bytes.data(), page.size());
  std::vector<const void *> edge_keys;
  std::vector<size_t> edge_lengths;
  for (int round = 0; round < 3; ++round) {
    for (size_t length = 0; length <= 24; ++length) {
      edge_keys.push_back(page.end() - length);
      edge_lengths.push_back(length);
      edge_keys.push_back(page.begin());
      edge_lengths.push_back(length);
    }
  }
  for (uint32_t seed : kSeeds) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    expect_each_key(keys, lengths, 0, keys.size(), seed);
    expect_each_key(edge_keys, edge_lengths, 0, edge_keys.size(), seed);
  }
}

TEST_P(Lookup3Many, ShortKeysFarApartInMemory) {
  // Two readable pages 4 GiB apart, each between inaccessible ones, and the
  // keys of one call taken in turn from both, at their starts and ends: a
  // kernel may address the keys of a group as offsets from one of them, and
  // must not when they lie this far apart.
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t apart = size_t{1} << 32;
  const size_t span = apart + 3 * page;
  void *map = mmap(nullptr, span, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) {
    GTEST_SKIP() << "cannot reserve " << span
                 << " bytes of address space: " << std::strerror(errno);
  }
  auto *const low = static_cast<unsigned char *>(map) + page;
  unsigned char *const high = low + apart;
  ASSERT_EQ(mprotect(low, page, PROT_READ | PROT_WRITE), 0);
  ASSERT_EQ(mprotect(high, page, PROT_READ | PROT_WRITE), 0);
  const std::vector<unsigned char> bytes = random_bytes(2 * page, 31);
  std::memcpy(low, bytes.data(), page);
  std::memcpy(high, bytes.data() + page, page);
  std::vector<const void *> keys;
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 40; ++length) {
    for (const unsigned char *p :
         {low, high + page - length, high, low + page - length}) {
      keys.push_back(p);
      lengths.push_back(length);
    }
  }
  for (uint32_t seed : kSeeds) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    expect_each_key(keys, lengths, 0, keys.size(), seed);
  }
  munmap(map, span);
}

TEST_P(Lookup3Many, NoKeysReadNothingAndWriteNothing) {
  GuardedPage page(PROT_NONE, 0);
  ASSERT_TRUE(page.ok()) << std::strerror(errno);
  const auto *const nowhere = reinterpret_cast<const void *const *>(page.end());
  GetParam().hash(nowhere, reinterpret_cast<const size_t *>(page.end()), 0, 1,
                  reinterpret_cast<uint32_t *>(page.end()));
  // Keys of length 0 at unreadable addresses are not read either.
  const std::vector<const void *> keys(9, page.end());
  const std::vector<size_t> lengths(9, 0);
  std::vector<uint32_t> hashes(9, 0);
  GetParam().hash(keys.data(), lengths.data(), 9, 7, hashes.data());
  EXPECT_EQ(hashes, std::vector<uint32_t>(9, 0xdeadbeefu + 7));
}

INSTANTIATE_TEST_SUITE_P(Hashers, Lookup3Many,
                         ::testing::ValuesIn(many_hashers()),
                         [](const ::testing::TestParamInfo<ManyHasher> &info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Keys longer than 2^32 bytes. Only the length modulo 2^32 enters the start
// state, but the walk must cover every byte. The key is a read-only zero
// mapping, which costs address space but no memory. These tests carry the
// CTest label `large`.

class Lookup3Large : public ::testing::Test {
 protected:
  // 2^32 + 12 bytes: the same start state as a 12-byte key.
  static constexpr std::size_t kLength = (std::size_t{1} << 32) + 12;

  // PROT_READ suffices because the hashes do not write to the key, and MAP_NORESERVE asks for no
  // swap to be set aside for over 4 GiB.
  void SetUp() override {
    void *map = mmap(nullptr, kLength, PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // A machine that cannot give the address space skips the test instead of failing it. The body
    // does not run then, so it need not check zeros_.
    if (map == MAP_FAILED) {
      GTEST_SKIP() << "cannot map " << kLength
                   << " bytes of zeros: " << std::strerror(errno);
    }
    zeros_ = static_cast<const unsigned char *>(map);
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp as well, when zeros_ is still null and there is nothing
    // to unmap.
    if (zeros_ != nullptr) munmap(const_cast<unsigned char *>(zeros_), kLength);
  }

  const unsigned char *zeros_ = nullptr;
};

TEST_F(Lookup3Large, ZeroKeyBeyond4GiBIsHashedOverAllItsBytes) {
  const unsigned char twelve_zeros[12] = {};
  const uint32_t long_key = hashlittle(zeros_, kLength, 0);
  // Both keys start from the same state, since 2^32 + 12 is 12 modulo 2^32. A walk that cut the
  // length to 32 bits would read just 12 zero bytes and give equal hashes, which this line
  // rejects.
  EXPECT_NE(long_key, hashlittle(twelve_zeros, 12, 0));

  // The same key as 2^30 + 3 zero words, walked by the word loop: for whole
  // words the two functions agree.
  EXPECT_EQ(long_key, hashword(reinterpret_cast<const uint32_t *>(zeros_),
                               kLength / 4, 0));
}

// Among short keys, so that a kernel that groups keys meets it in a group.
TEST_F(Lookup3Large, ManyKeysWithOneBeyond4GiB) {
  const uint32_t long_key = hashlittle(zeros_, kLength, 5);
  std::vector<const void *> keys(19, zeros_);
  std::vector<size_t> lengths(19);
  for (size_t k = 0; k < lengths.size(); ++k) lengths[k] = k;
  lengths[9] = kLength;
  for (const ManyHasher &hasher : many_hashers()) {
    if (!hasher.runs_here) continue;
    SCOPED_TRACE(hasher.name);
    std::vector<uint32_t> hashes(keys.size());
    hasher.hash(keys.data(), lengths.data(), keys.size(), 5, hashes.data());
    for (size_t k = 0; k < keys.size(); ++k) {
      EXPECT_EQ(hashes[k], k == 9 ? long_key : hashlittle(zeros_, k, 5)) << k;
    }
  }
}

}  // namespace
