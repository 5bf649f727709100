// Copyright 2026 The tessera Authors.
//
// Out-of-memory behaviour of tokenize. This binary links the replaced
// allocation functions of support/allocation_control, so a test can make
// exactly the k-th allocation of a call fail.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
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

}  // namespace
