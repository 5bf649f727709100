// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// read_dir when memory runs out. This executable links the replaced
// allocation functions of support/allocation_control, so a chosen allocation
// made while names are appended can be made to fail.

#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "support/allocation_control.h"
#include "support/file_sets.h"
#include "tessera/fileset.h"

namespace {

using tessera_test::Names;
using tessera_test::names_of;

// Entries of /proc/self/fd, the one used for counting included.
int open_descriptors() {
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int n = 0;
  while (readdir(dir) != nullptr) ++n;
  closedir(dir);
  return n;
}

class FileSetAllocTest : public ::testing::Test {
 protected:
  // Names too long for a string's inline buffer, so that each copy of one
  // allocates, besides the list's own growth.
  static constexpr int kEntries = 40;

  void SetUp() override {
    for (int i = 0; i < kEntries; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "entry-with-a-long-name-%02d", i);
      dir_.make_file(name);
      entries_.insert(name);
    }
  }

  // Checks that `names` are distinct entries of the directory.
  void expect_distinct_entries(const Names &names) const {
    std::set<std::string> seen;
    for (const std::string &name : names) {
      EXPECT_EQ(entries_.count(name), 1u) << name;
      EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
    }
  }

  tessera_test::ScratchDirectory dir_;
  std::set<std::string> entries_;
};

TEST_F(FileSetAllocTest, ScanAllocatesThroughTheReplacement) {
  ReadFileSet set(dir_.path().c_str(), "entry");
  long allocations;
  {
    tessera_test::AllocationPlan counting(0);
    ASSERT_EQ(set.read_dir(), kEntries);
    allocations = counting.count();
  }
  // One buffer per name at least; otherwise the failures below prove nothing.
  EXPECT_GE(allocations, kEntries);
}

TEST_F(FileSetAllocTest, EveryFailurePropagatesAndKeepsEarlierNames) {
  // The allocations of a second scan, which each case below makes fail.
  long allocations;
  {
    ReadFileSet probe(dir_.path().c_str(), "entry");
    ASSERT_EQ(probe.read_dir(), kEntries);
    tessera_test::AllocationPlan counting(0);
    ASSERT_EQ(probe.read_dir(), 2 * kEntries);
    allocations = counting.count();
  }
  ASSERT_GE(allocations, kEntries);

  const int descriptors = open_descriptors();
  ASSERT_GT(descriptors, 0);
  int most_kept_by_a_failed_scan = 0;
  for (long fail_at = 1; fail_at <= allocations; ++fail_at) {
    SCOPED_TRACE("allocation " + std::to_string(fail_at) + " fails");
    ReadFileSet set(dir_.path().c_str(), "entry");
    ASSERT_EQ(set.read_dir(), kEntries);
    const Names before = names_of(set);

    {
      tessera_test::AllocationPlan failing(fail_at);
      EXPECT_THROW(static_cast<void>(set.read_dir()), std::bad_alloc);
    }

    const Names after = names_of(set);
    ASSERT_GE(after.size(), before.size());
    EXPECT_LT(after.size(), before.size() + kEntries);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()))
        << "names of the earlier scan changed";
    expect_distinct_entries(Names(after.begin() + before.size(), after.end()));
    EXPECT_EQ(open_descriptors(), descriptors) << "directory left open";
    most_kept_by_a_failed_scan =
        std::max(most_kept_by_a_failed_scan,
                 static_cast<int>(after.size() - before.size()));
  }
  // Late failures come after most names were appended, and those stay.
  EXPECT_EQ(most_kept_by_a_failed_scan, kEntries - 1);
}

TEST_F(FileSetAllocTest, FailureInAFreshSetKeepsWhatWasAppended) {
  const int descriptors = open_descriptors();
  for (long fail_at : {1L, 2L, 10L, 30L}) {
    SCOPED_TRACE("allocation " + std::to_string(fail_at) + " fails");
    ReadFileSet set(dir_.path().c_str(), "entry");
    {
      tessera_test::AllocationPlan failing(fail_at);
      EXPECT_THROW(static_cast<void>(set.read_dir()), std::bad_alloc);
    }
    EXPECT_LT(set.length(), kEntries);
    expect_distinct_entries(names_of(set));
    EXPECT_EQ(open_descriptors(), descriptors) << "directory left open";
  }
  ReadFileSet set(dir_.path().c_str(), "entry");
  EXPECT_EQ(set.read_dir(), kEntries) << "allocation works again";
}

}  // namespace
