// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Allocation control for test binaries. Linking allocation_control.cc into a
// test replaces the global allocation functions (every form of operator new
// and delete); the library's calls to them bind to the replacements at run
// time, so a test can count what a call allocates, see what it leaves live,
// see how large its requests were, and make one chosen allocation fail.

#ifndef TESSERA_TESTS_SUPPORT_ALLOCATION_CONTROL_H_
#define TESSERA_TESTS_SUPPORT_ALLOCATION_CONTROL_H_

#include <cstddef>

namespace tessera_test {

// Allocations made through the global operator new since the process began.
long allocations_made();

// Blocks handed out by the global operator new and not yet released.
long blocks_live();

// While an AllocationPlan lives, allocations are counted from 1 and the one
// numbered `fail_at` fails: the throwing forms of operator new throw
// std::bad_alloc, the nothrow forms return null. With `fail_at` 0 none
// fails. One plan at a time, on one thread.
class AllocationPlan {
 public:
  explicit AllocationPlan(long fail_at);
  ~AllocationPlan();
  AllocationPlan(const AllocationPlan &) = delete;
  AllocationPlan &operator=(const AllocationPlan &) = delete;

  // Allocations counted since the plan was made.
  long count() const;
};

// While a RequestSizes lives, of the sizes passed to the global operator new
// the largest and their sum are recorded. One at a time, on one thread.
class RequestSizes {
 public:
  RequestSizes();
  ~RequestSizes();
  RequestSizes(const RequestSizes &) = delete;
  RequestSizes &operator=(const RequestSizes &) = delete;

  // The largest size requested since the record was made (0 if none).
  std::size_t largest() const;
  // The sum of the sizes requested since the record was made.
  std::size_t total() const;
};

}  // namespace tessera_test

#endif  // TESSERA_TESTS_SUPPORT_ALLOCATION_CONTROL_H_
