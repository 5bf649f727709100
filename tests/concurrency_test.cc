// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Every facility called from 16 threads at once. The inputs (values, keys,
// texts, one directory) are shared and read-only; each thread has its own
// buffers, cursors and file-set objects. Every result of every round must
// equal the one a single thread computed before, which is first checked
// against the results the inputs carry and, for the hashes, against the
// reference model. Run under ThreadSanitizer (the tsan preset) this also
// shows that no call touches memory another thread's call uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/file_sets.h"
#include "support/lookup3_model.h"
#include "tessera/fileset.h"
#include "tessera/lookup3.h"
#include "tessera/string_utils.h"
#include "tessera/vlong.h"

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 25;

using tessera_test::Names;

// Each input carries the result it must give, so the single-threaded round
// that every thread is compared with is checked first.
struct TokenizeCase {
  std::string src;
  std::string tok;
  bool trim;
  std::string null_subst;
  Names fields;
};

struct PrefixCase {
  std::string prefix;
  Names names;  // sorted
};

// The shared, read-only inputs of every round.
struct Inputs {
  std::vector<long> values;
  std::vector<std::string> keys;
  std::vector<TokenizeCase> texts;
  Names file_names;
  std::vector<PrefixCase> prefixes;
};

Inputs make_inputs() {
  Inputs in;
  // Values of every encoded size and both signs, from a fixed generator.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (int shift = 0; shift < 64; ++shift) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    in.values.push_back(static_cast<long>(state) >> shift);
    in.values.push_back(~(static_cast<long>(state) >> shift));
  }
  // Keys of every length from 0 to 40 bytes, around the block boundaries.
  for (int length = 0; length <= 40; ++length) {
    std::string key;
    for (int k = 0; k < length; ++k) {
      key += static_cast<char>((length * 31 + k * 7) & 0xFF);
    }
    in.keys.push_back(key);
  }
  const std::string x300(300, 'x');
  in.texts = {
      {"a,b,,c", ",", false, "-", {"a", "b", "-", "c"}},
      {"a,b,,c", ",", true, "", {"a", "b", "c"}},
      {",a,", ",", false, "<none>", {"<none>", "a", "<none>"}},
      {"a;b,c d;;e", ",;", false, "", {"a", "b", "c d", "", "e"}},
      {x300 + ",,y;" + std::string(70, ',') + "z", ",;|:", false, "empty", {}},
      {std::string(500, ';'), ";", true, "", {}},
      {"no delimiters here", ",", false, "-", {"no delimiters here"}},
  };
  // 300 x's, an empty field, y, then 70 empty fields before z.
  Names &long_fields = in.texts[4].fields;
  long_fields = {x300, "empty", "y"};
  long_fields.insert(long_fields.end(), 70, "empty");
  long_fields.push_back("z");

  in.file_names = {"data.1", "data.2", "data.10", "index", "log",
                   ".data",  "d",      "datadir", "x y"};
  in.prefixes = {
      {"",
       {".data", "d", "data.1", "data.10", "data.2", "datadir", "index", "log",
        "x y"}},
      {"data", {"data.1", "data.10", "data.2", "datadir"}},
      {"d", {"d", "data.1", "data.10", "data.2", "datadir"}},
      {".", {".data"}},
      {".d", {".data"}},
      {"log", {"log"}},
      {"zzz", {}},
      {"data.1", {"data.1", "data.10"}},
  };
  return in;
}

// What one round computes from one key: hashlittle and hashlittle2 at each
// address remainder modulo 4, hashbig, and the word hashes over the key's
// whole little-endian words.
struct KeyHashes {
  std::array<std::uint32_t, 4> little;
  std::array<std::array<std::uint32_t, 2>, 4> little2;  // c, b
  std::uint32_t big;
  std::uint32_t word;
  std::array<std::uint32_t, 2> word2;  // c, b

  bool operator==(const KeyHashes &o) const {
    return little == o.little && little2 == o.little2 && big == o.big &&
           word == o.word && word2 == o.word2;
  }
};

// Everything one round computes, compared as a whole.
struct Results {
  std::string encoded;
  std::vector<long> decoded;
  std::vector<KeyHashes> hashes;
  std::vector<Names> fields;
  std::vector<Names> listings;
  std::vector<int> counts;

  bool operator==(const Results &o) const {
    return encoded == o.encoded && decoded == o.decoded && hashes == o.hashes &&
           fields == o.fields && listings == o.listings && counts == o.counts;
  }
};

void run_codec(const Inputs &in, Results &out) {
  std::vector<char> buffer(9 * in.values.size());
  char *cursor = buffer.data();
  int left = static_cast<int>(buffer.size());
  for (const long v : in.values) {
    if (write_vlong(&cursor, &left, v) != 0) return;
  }
  out.encoded.assign(buffer.data(), cursor);

  char *in_cursor = buffer.data();
  int avail = static_cast<int>(out.encoded.size());
  long value = 0;
  while (read_vlong(&in_cursor, &avail, &value) == 0) {
    out.decoded.push_back(value);
  }
}

std::vector<std::uint32_t> little_endian_words(const std::string &key) {
  std::vector<std::uint32_t> words(key.size() / 4);
  if (!words.empty()) std::memcpy(words.data(), key.data(), 4 * words.size());
  return words;
}

void run_hashes(const Inputs &in, Results &out) {
  for (const std::string &key : in.keys) {
    KeyHashes h;
    // The key at each remainder modulo 4, in this thread's own buffer.
    std::vector<char> block(key.size() + 4);
    for (std::size_t offset = 0; offset < 4; ++offset) {
      char *at = block.data() + offset;
      std::copy(key.begin(), key.end(), at);
      h.little[offset] = hashlittle(at, key.size(), 0);
      std::uint32_t c = 1;
      std::uint32_t b = 2;
      hashlittle2(at, key.size(), &c, &b);
      h.little2[offset] = {c, b};
    }
    h.big = hashbig(key.data(), key.size(), 7);
    const std::vector<std::uint32_t> words = little_endian_words(key);
    h.word = hashword(words.data(), words.size(), 3);
    std::uint32_t c = 4;
    std::uint32_t b = 5;
    hashword2(words.data(), words.size(), &c, &b);
    h.word2 = {c, b};
    out.hashes.push_back(h);
  }
}

// The hashes one key must give, from the reference model.
KeyHashes model_hashes(const std::string &key) {
  namespace model = tessera_test::lookup3_model;
  using model::Order;
  KeyHashes h;
  const model::State little2 = model::hash_bytes(key, Order::kLittle, 1, 2);
  for (std::size_t offset = 0; offset < 4; ++offset) {
    h.little[offset] = model::hash_bytes(key, Order::kLittle, 0).c;
    h.little2[offset] = {little2.c, little2.b};
  }
  h.big = model::hash_bytes(key, Order::kBig, 7).c;
  const std::vector<std::uint32_t> words = little_endian_words(key);
  h.word = model::hash_words(words, 3).c;
  const model::State word2 = model::hash_words(words, 4, 5);
  h.word2 = {word2.c, word2.b};
  return h;
}

void run_tokenizer(const Inputs &in, Results &out) {
  for (const TokenizeCase &t : in.texts) {
    out.fields.push_back(tokenize(t.src, t.tok, t.trim, t.null_subst));
  }
}

void run_file_sets(const std::string &dir, const Inputs &in, Results &out) {
  for (const PrefixCase &p : in.prefixes) {
    ReadFileSet set(dir.c_str(), p.prefix.c_str());
    out.counts.push_back(set.read_dir());
    // The order of a directory's entries is the platform's; compare sets.
    Names names = tessera_test::names_of(set);
    std::sort(names.begin(), names.end());
    out.listings.push_back(names);
  }
}

Results run_all(const std::string &dir, const Inputs &in) {
  Results out;
  run_codec(in, out);
  run_hashes(in, out);
  run_tokenizer(in, out);
  run_file_sets(dir, in, out);
  return out;
}

TEST(ConcurrencyTest, SixteenThreadsAgreeWithOneThread) {
  const Inputs inputs = make_inputs();
  const tessera_test::ScratchDirectory dir;
  dir.make_files(inputs.file_names);
  const Results expected = run_all(dir.path(), inputs);

  // The single-threaded results are right before they serve as reference.
  ASSERT_EQ(expected.decoded, inputs.values);
  ASSERT_EQ(expected.hashes.size(), inputs.keys.size());
  for (std::size_t k = 0; k < inputs.keys.size(); ++k) {
    ASSERT_TRUE(expected.hashes[k] == model_hashes(inputs.keys[k]))
        << "key of " << inputs.keys[k].size() << " bytes";
  }
  ASSERT_EQ(expected.fields.size(), inputs.texts.size());
  for (std::size_t t = 0; t < inputs.texts.size(); ++t) {
    ASSERT_EQ(expected.fields[t], inputs.texts[t].fields) << "text " << t;
  }
  ASSERT_EQ(expected.listings.size(), inputs.prefixes.size());
  for (std::size_t p = 0; p < inputs.prefixes.size(); ++p) {
    const Names &names = inputs.prefixes[p].names;
    ASSERT_EQ(expected.listings[p], names) << inputs.prefixes[p].prefix;
    ASSERT_EQ(expected.counts[p], static_cast<int>(names.size()));
  }

  // All threads start together, so their calls overlap.
  std::atomic<int> waiting{kThreads};
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        if (!(run_all(dir.path(), inputs) == expected)) ++mismatches[t];
      }
    });
  }
  for (std::thread &thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  }
}

}  // namespace
