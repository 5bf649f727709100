// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "allocation_control.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Replaces the global operator new and delete with versions built on malloc that keep the counts
// tests read. Every form of new goes through allocate, directly or by way of allocate_or_throw,
// and every form of delete through release. The two guard classes hold no data: their constructors
// reset these plain globals and switch a mode on, and their destructors switch it off. A second
// object of the same class would therefore wipe the first one's figures.
long made = 0;
long live = 0;
bool armed = false;
long counted = 0;
long fail_at = 0;
bool recording = false;
std::size_t largest_request = 0;
std::size_t total_requested = 0;

void *allocate(std::size_t size, std::size_t alignment) noexcept {
  ++made;
  // The size is recorded before the outcome is known, so a request that then fails still counts
  // here and in made.
  if (recording && size > largest_request) largest_request = size;
  if (recording) total_requested += size;
  // The count moves only while a plan is armed and is raised before the test: with fail_at 3 the
  // third request returns null and the fourth goes through again. A fail_at of 0 never matches, as
  // counted is already 1 at the first test.
  if (armed && ++counted == fail_at) return nullptr;
  // malloc(0) may return null, which callers would take for a failed allocation.
  if (size == 0) size = 1;
  void *p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else if (posix_memalign(&p, alignment, size) != 0) {
    p = nullptr;
  }
  if (p != nullptr) ++live;
  return p;
}

void *allocate_or_throw(std::size_t size, std::size_t alignment) {
  void *p = allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void release(void *p) noexcept {
  // Deleting null is legal and frees no block, so live must stay as it is.
  if (p == nullptr) return;
  --live;
  std::free(p);
}

constexpr std::size_t kDefault = alignof(std::max_align_t);

std::size_t value(std::align_val_t a) { return static_cast<std::size_t>(a); }

}  // namespace

namespace tessera_test {

long allocations_made() { return made; }
long blocks_live() { return live; }

AllocationPlan::AllocationPlan(long fail) {
  counted = 0;
  fail_at = fail;
  armed = true;
}
AllocationPlan::~AllocationPlan() { armed = false; }
long AllocationPlan::count() const { return counted; }

RequestSizes::RequestSizes() {
  largest_request = 0;
  total_requested = 0;
  recording = true;
}
RequestSizes::~RequestSizes() { recording = false; }
std::size_t RequestSizes::largest() const { return largest_request; }
std::size_t RequestSizes::total() const { return total_requested; }

}  // namespace tessera_test

void *operator new(std::size_t n) { return allocate_or_throw(n, kDefault); }
void *operator new[](std::size_t n) { return allocate_or_throw(n, kDefault); }
// The nothrow forms call allocate directly, since an exception leaving a noexcept function would
// end the process.
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  return allocate(n, kDefault);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
  return allocate(n, kDefault);
}
void *operator new(std::size_t n, std::align_val_t a) {
  return allocate_or_throw(n, value(a));
}
void *operator new[](std::size_t n, std::align_val_t a) {
  return allocate_or_throw(n, value(a));
}
void *operator new(std::size_t n, std::align_val_t a,
                   const std::nothrow_t &) noexcept {
  return allocate(n, value(a));
}
void *operator new[](std::size_t n, std::align_val_t a,
                     const std::nothrow_t &) noexcept {
  return allocate(n, value(a));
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
