// Copyright 2026 The tessera Authors.
//
// Every facility called from 16 threads at once. The inputs (values, keys,
// texts, one directory) are shared and read-only; each thread has its own
// buffers, cursors and file-set objects. Every result of every round must
// equal the one a single thread computed before, which is checked against
// the inputs themselves first. Run under ThreadSanitizer (the tsan preset)
// this also shows that no call touches memory another thread's call uses.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tessera/fileset.h"
#include "tessera/lookup3.h"
#include "tessera/string_utils.h"
#include "tessera/vlong.h"

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 25;

using Names = std::vector<std::string>;

struct TokenizeCase {
  std::string src;
  std::string tok;
  bool trim;
  std::string null_subst;
};

// One directory of files, removed with the fixture.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const Names &names) : names_(names) {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
        "/tessera-concurrency-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    for (const std::string &name : names_) {
      FILE *file = std::fopen((path_ + "/" + name).c_str(), "w");
      if (file == nullptr) std::abort();
      std::fclose(file);
    }
  }
  ~ScratchDirectory() {
    for (const std::string &name : names_) {
      unlink((path_ + "/" + name).c_str());
    }
    rmdir(path_.c_str());
  }
  ScratchDirectory(const ScratchDirectory &) = delete;
  ScratchDirectory &operator=(const ScratchDirectory &) = delete;

  const std::string &path() const { return path_; }

 private:
  Names names_;
  std::string path_;
};

// The shared, read-only inputs of every round.
struct Inputs {
  std::vector<long> values;
  std::vector<std::string> keys;
  std::vector<TokenizeCase> texts;
  Names file_names;
  Names prefixes;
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
  in.texts = {
      {"a,b,,c", ",", false, "-"},
      {"a,b,,c", ",", true, ""},
      {",a,", ",", false, "<none>"},
      {"a;b,c d;;e", ",;", false, ""},
      {std::string(300, 'x') + ",,y;" + std::string(70, ',') + "z",
       ",;|:", false, "empty"},
      {std::string(500, ';'), ";", true, ""},
      {"no delimiters here", ",", false, "-"},
  };
  in.file_names = {"data.1", "data.2", "data.10", "index", "log",
                   ".data",  "d",      "datadir", "x y"};
  in.prefixes = {"", "data", "d", ".", ".d", "log", "zzz", "data.1"};
  return in;
}

// Everything one round computes, compared as a whole.
struct Results {
  std::string encoded;
  std::vector<long> decoded;
  std::vector<std::uint32_t> hashes;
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

void run_hashes(const Inputs &in, Results &out) {
  for (const std::string &key : in.keys) {
    // The key at each remainder modulo 4, in this thread's own buffer.
    std::vector<char> block(key.size() + 4);
    for (std::size_t offset = 0; offset < 4; ++offset) {
      char *at = block.data() + offset;
      std::copy(key.begin(), key.end(), at);
      out.hashes.push_back(hashlittle(at, key.size(), 0));
      std::uint32_t c = 1;
      std::uint32_t b = 2;
      hashlittle2(at, key.size(), &c, &b);
      out.hashes.push_back(c);
      out.hashes.push_back(b);
    }
    out.hashes.push_back(hashbig(key.data(), key.size(), 7));
    std::vector<std::uint32_t> words(key.size() / 4);
    if (!words.empty()) std::memcpy(words.data(), key.data(), 4 * words.size());
    out.hashes.push_back(hashword(words.data(), words.size(), 3));
    std::uint32_t c = 4;
    std::uint32_t b = 5;
    hashword2(words.data(), words.size(), &c, &b);
    out.hashes.push_back(c);
    out.hashes.push_back(b);
  }
}

void run_tokenizer(const Inputs &in, Results &out) {
  for (const TokenizeCase &t : in.texts) {
    out.fields.push_back(tokenize(t.src, t.tok, t.trim, t.null_subst));
  }
}

void run_file_sets(const std::string &dir, const Inputs &in, Results &out) {
  for (const std::string &prefix : in.prefixes) {
    ReadFileSet set(dir.c_str(), prefix.c_str());
    out.counts.push_back(set.read_dir());
    Names names;
    for (int i = 0; i < set.length(); ++i) names.push_back(set[i]);
    // The order of a directory's entries is the platform's; compare sets.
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
  const ScratchDirectory dir(inputs.file_names);
  const Results expected = run_all(dir.path(), inputs);

  // The single-threaded results are right before they serve as reference.
  ASSERT_EQ(expected.decoded, inputs.values);
  ASSERT_EQ(expected.fields[0], (Names{"a", "b", "-", "c"}));
  ASSERT_EQ(expected.fields[5], Names{});
  ASSERT_EQ(expected.hashes[0], 0xdeadbeefu);  // empty key, seed 0
  ASSERT_EQ(expected.listings[0].size(), inputs.file_names.size());
  ASSERT_EQ(expected.listings[1],
            (Names{"data.1", "data.10", "data.2", "datadir"}));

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
