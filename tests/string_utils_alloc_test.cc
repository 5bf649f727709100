// Copyright 2026 The tessera Authors.
//
// Out-of-memory behaviour of tokenize. This binary replaces the global
// allocation functions; the library's calls to operator new bind to them at
// run time, so a test can make exactly the k-th allocation fail.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "tessera/string_utils.h"

namespace {

// 0: never fail. k > 0: the k-th allocation from now fails.
std::size_t allocations_until_failure = 0;
std::size_t allocations_made = 0;
long blocks_live = 0;

bool should_fail() {
  ++allocations_made;
  if (allocations_until_failure == 0) return false;
  return --allocations_until_failure == 0;
}

void *allocate(std::size_t size, std::size_t alignment) {
  if (should_fail()) return nullptr;
  if (size == 0) size = 1;
  void *p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else if (posix_memalign(&p, alignment, size) != 0) {
    p = nullptr;
  }
  if (p != nullptr) ++blocks_live;
  return p;
}

void *allocate_or_throw(std::size_t size, std::size_t alignment) {
  void *p = allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void release(void *p) {
  if (p == nullptr) return;
  --blocks_live;
  std::free(p);
}

}  // namespace

constexpr std::size_t kDefault = alignof(std::max_align_t);

void *operator new(std::size_t n) { return allocate_or_throw(n, kDefault); }
void *operator new[](std::size_t n) { return allocate_or_throw(n, kDefault); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  return allocate(n, kDefault);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
  return allocate(n, kDefault);
}
void *operator new(std::size_t n, std::align_val_t a) {
  return allocate_or_throw(n, static_cast<std::size_t>(a));
}
void *operator new[](std::size_t n, std::align_val_t a) {
  return allocate_or_throw(n, static_cast<std::size_t>(a));
}
void *operator new(std::size_t n, std::align_val_t a,
                   const std::nothrow_t &) noexcept {
  return allocate(n, static_cast<std::size_t>(a));
}
void *operator new[](std::size_t n, std::align_val_t a,
                     const std::nothrow_t &) noexcept {
  return allocate(n, static_cast<std::size_t>(a));
}

void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, std::size_t) noexcept { release(p); }
void operator delete[](void *p, std::size_t) noexcept { release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p); }
void operator delete(void *p, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, std::align_val_t) noexcept { release(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void *p, std::align_val_t,
                     const std::nothrow_t &) noexcept {
  release(p);
}
void operator delete[](void *p, std::align_val_t,
                       const std::nothrow_t &) noexcept {
  release(p);
}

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
      const long live_before = blocks_live;
      allocations_made = 0;
      allocations_until_failure = k;
      try {
        std::vector<std::string> got =
            tokenize(in.src, in.tok, in.trim, in.null_subst);
        allocations_until_failure = 0;
        const std::size_t made = allocations_made;
        EXPECT_EQ(got, expected);
        // Each of the k - 1 attempts before failed at a distinct allocation
        // of this very call.
        EXPECT_EQ(failures, made);
        EXPECT_EQ(made + 1, k);
        break;
      } catch (const std::bad_alloc &e) {
        allocations_until_failure = 0;
        EXPECT_EQ(typeid(e), typeid(std::bad_alloc)) << "k " << k;
        ++failures;
      }
      ASSERT_EQ(blocks_live, live_before)
          << "leak when allocation " << k << " failed";
    }
    EXPECT_GT(failures, 0u);
  }
}

}  // namespace
