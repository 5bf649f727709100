// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Out-of-memory behaviour and memory use of tokenize. This binary links the
// replaced allocation functions of support/allocation_control, so a test can
// make exactly the k-th allocation of a call fail and see the sizes a call
// requests.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "support/allocation_control.h"
#include "tessera/string_utils.h"

namespace {

struct Input {
  const char *name;
  std::string src;
  std::string tok;
  bool trim;
  std::string null_subst;
};

// Fields longer than a short-string buffer, so that each one allocates, and
// enough of them to need several batches and a growth of the result.
std::string long_fields_text(int fields, bool with_empty_ones) {
  std::string src;
  for (int i = 0; i < fields; ++i) {
    if (i > 0) src += (i % 2 ? ',' : ';');
    if (with_empty_ones && i % 5 == 0) continue;
    src += "field number " + std::to_string(i) + " is long enough to allocate";
  }
  return src;
}

std::vector<Input> inputs() {
  return {
      {"substituted", long_fields_text(700, true), ",;", false,
       "a substitute long enough to allocate as well"},
      {"trimmed", long_fields_text(700, true), ";,", true, "unused"},
      {"short_fields", "a,b;c,,d;e", ",;", false, "S"},
      {"one_field", "a single field longer than fifteen bytes", ",", false, ""},
      // Under 64 bytes, built in place: fields and a substitute that each
      // take a block of their own, and short ones between them.
      {"short_text", "a field of twenty-one,,b;another field of 20;c", ",;",
       false, "a substitute long enough to allocate"},
  };
}

// For every k from 1 on, the k-th allocation inside the call fails, until the
// call makes fewer than k allocations and succeeds. Every failing call must
// pass std::bad_alloc itself to the caller and release everything it took.
TEST(TokenizeOutOfMemory, EveryFailingAllocationPropagatesAndLeaksNothing) {
  for (const Input &in : inputs()) {
    SCOPED_TRACE(in.name);
    const std::vector<std::string> expected =
        tokenize(in.src, in.tok, in.trim, in.null_subst);

    std::size_t failures = 0;
    for (std::size_t k = 1;; ++k) {
      ASSERT_LT(k, 100000u) << "the call never succeeded";
      const long live_before = tessera_test::blocks_live();
      try {
        std::vector<std::string> got;
        long made;
        {
          const tessera_test::AllocationPlan plan(static_cast<long>(k));
          got = tokenize(in.src, in.tok, in.trim, in.null_subst);
          made = plan.count();
        }
        EXPECT_EQ(got, expected);
        // Each of the k - 1 attempts before failed at a distinct allocation
        // of this very call.
        EXPECT_EQ(failures, static_cast<std::size_t>(made));
        EXPECT_EQ(static_cast<std::size_t>(made) + 1, k);
        break;
      } catch (const std::bad_alloc &e) {
        EXPECT_EQ(typeid(e), typeid(std::bad_alloc)) << "k " << k;
        ++failures;
      }
      ASSERT_EQ(tessera_test::blocks_live(), live_before)
          << "leak when allocation " << k << " failed";
    }
    EXPECT_GT(failures, 0u);
  }
}

std::string repeat(const std::string &piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct DensityCase {
  const char *name;
  std::string src;
  bool trim;
};

// Texts whose fields are dense in one part and sparse in another: what the
// start of a text shows says nothing about how many fields the rest holds.
std::vector<DensityCase> density_cases() {
  const std::size_t sparse = std::size_t{1} << 20;
  return {
      {"dense_head_long_field", repeat("a,", 300) + std::string(sparse, 'x'),
       false},
      {"dense_head_delimiter_run_trim",
       repeat("a,", 300) + std::string(sparse, ','), true},
      {"dense_head_delimiter_run_kept",
       repeat("a,", 300) + std::string(sparse, ','), false},
      {"long_field_dense_tail", std::string(sparse, 'x') + repeat(",a", 100000),
       false},
      {"dense_sparse_dense",
       repeat("ab;", 5000) + std::string(sparse, 'y') + repeat(";c", 5000),
       true},
      {"long_fields_between_dense_runs",
       repeat(repeat("a,", 100) + std::string(20000, 'z') + ",", 60), false},
      {"evenly_dense", repeat("abc,", 100000), false},
  };
}

// The longest field of `src` at the delimiter ','/';' set.
std::size_t longest_field(const std::string &src) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : src) {
    run = (c == ',' || c == ';') ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

// What the call keeps is proportional to what it returns: the vector holds
// at most about twice its fields, and no single request is larger than that
// vector or the longest field's string.
TEST(TokenizeMemory, ReservesInProportionToTheResult) {
  for (const DensityCase &c : density_cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    std::size_t largest = 0;
    {
      const tessera_test::RequestSizes sizes;
      got = tokenize(c.src, ",;", c.trim, "");
      largest = sizes.largest();
    }
    const std::size_t bound = 2 * got.size() + 64;
    EXPECT_LE(got.capacity(), bound) << "size " << got.size();
    EXPECT_LE(largest,
              std::max(bound * sizeof(std::string), longest_field(c.src) + 1))
        << "size " << got.size();
    // The bound is not met by losing fields.
    std::size_t delimiters = 0;
    for (const char ch : c.src) delimiters += ch == ',' || ch == ';';
    if (!c.trim) {
      EXPECT_EQ(got.size(), delimiters + 1);
    }
  }
}

// The total address space of this process, from /proc/self/statm.
std::size_t address_space_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A sanitizer's shadow memory does not fit under an address-space limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Under a limit on the address space that leaves room for the text and its
// fields but none for a reservation scaled to the text, a dense head followed
// by one long field still splits. The limit is set in a child process, so
// the test runner keeps its own.
TEST(TokenizeMemoryLarge, SplitsUnderAnAddressSpaceLimit) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory needs more";
  const std::size_t sparse = std::size_t{64} << 20;
  const std::string src = repeat("a,", 300) + std::string(sparse, 'x');
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const std::size_t limit = address_space_bytes() + 3 * sparse;
    const rlimit rl = {limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(3);
    try {
      const std::vector<std::string> got = tokenize(src, ",", false, "");
      _exit(got.size() == 301 && got.back().size() == sparse ? 0 : 2);
    } catch (const std::bad_alloc &) {
      _exit(1);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: std::bad_alloc, 2: wrong fields, 3: no limit";
}

// split_views allocates only to grow the vector it is given: reused with
// room for the fields, over short texts and long ones, sets that the short
// texts compare and sets they do not, kept and dropped empty fields, it
// allocates nothing.
TEST(SplitViewsMemory, AllocatesNothingIntoAVectorWithRoom) {
  std::vector<std::string> texts;
  for (const Input &in : inputs()) texts.push_back(in.src);
  texts.push_back("word");
  texts.push_back(repeat("a line of text,", 40));
  const std::string sets[] = {",;", ",", "a set longer than sixteen bytes,;"};
  std::vector<std::string_view> fields;
  fields.reserve(std::size_t{1} << 16);
  const std::string_view subst = "a substitute that no string would hold";
  std::size_t total = 0;
  long made = 0;
  {
    const tessera_test::AllocationPlan plan(0);
    for (int round = 0; round < 50; ++round) {
      for (const std::string &text : texts) {
        for (const std::string &set : sets) {
          for (const bool trim : {false, true}) {
            total += tessera::split_views(text, set, trim, subst, fields);
          }
        }
      }
    }
    made = plan.count();
  }
  EXPECT_EQ(made, 0);
  // The calls did split: the fields of the last one are tokenize's.
  EXPECT_GT(total, 50u * 1400u);
  const std::vector<std::string> want = tokenize(texts.back(), sets[2], true);
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), want);
}

// A failed allocation of the vector reaches the caller as std::bad_alloc
// itself, and leaves the vector valid: empty, and usable for the next call.
TEST(SplitViewsOutOfMemory, PassesBadAllocOnWithTheVectorValid) {
  for (const Input &in : inputs()) {
    SCOPED_TRACE(in.name);
    const std::vector<std::string> want =
        tokenize(in.src, in.tok, in.trim, in.null_subst);
    std::vector<std::string_view> fields;
    const long live_before = tessera_test::blocks_live();
    try {
      const tessera_test::AllocationPlan plan(1);
      tessera::split_views(in.src, in.tok, in.trim, in.null_subst, fields);
      ADD_FAILURE() << "the failed allocation was not passed on";
    } catch (const std::bad_alloc &e) {
      EXPECT_EQ(typeid(e), typeid(std::bad_alloc));
    }
    EXPECT_TRUE(fields.empty());
    EXPECT_EQ(tessera_test::blocks_live(), live_before);
    EXPECT_EQ(
        tessera::split_views(in.src, in.tok, in.trim, in.null_subst, fields),
        want.size());
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), want);
  }
}

// A long text grows the vector chunk by chunk: whichever of its growths
// fails, std::bad_alloc reaches the caller, the views of the chunks before
// it are gone, nothing leaks, and the next call splits the text.
TEST(SplitViewsOutOfMemory, AnyGrowthFailingLeavesTheVectorEmpty) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += i % 7 == 0 ? ",," : "ab,";
  for (const bool trim : {false, true}) {
    const std::vector<std::string> want = tokenize(text, ",", trim, "N");
    long fail_at = 1;
    for (;; ++fail_at) {
      SCOPED_TRACE(fail_at);
      std::vector<std::string_view> fields;
      const long live_before = tessera_test::blocks_live();
      bool failed = false;
      try {
        const tessera_test::AllocationPlan plan(fail_at);
        tessera::split_views(text, ",", trim, "N", fields);
      } catch (const std::bad_alloc &e) {
        EXPECT_EQ(typeid(e), typeid(std::bad_alloc));
        failed = true;
      }
      if (!failed) break;
      EXPECT_TRUE(fields.empty());
      fields.shrink_to_fit();
      EXPECT_EQ(tessera_test::blocks_live(), live_before);
      EXPECT_EQ(tessera::split_views(text, ",", trim, "N", fields),
                want.size());
      EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), want);
    }
    // The vector grew more than once on the way.
    EXPECT_GT(fail_at, 2);
  }
}

}  // namespace
