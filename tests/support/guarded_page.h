// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// One page of memory between two that the code under test must not touch,
// for tests that prove a function reads or writes nothing outside its
// buffer: with the outer pages PROT_NONE any stray access faults, with
// PROT_READ any stray store does.

#ifndef TESSERA_TESTS_SUPPORT_GUARDED_PAGE_H_
#define TESSERA_TESTS_SUPPORT_GUARDED_PAGE_H_

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace tessera_test {

class GuardedPage {
 public:
  // Maps the three pages, the middle one writable and every byte `fill`.
  // ok() says whether that worked.
  GuardedPage(int outside, char fill)
      : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void *map = mmap(nullptr, 3 * size_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    base_ = static_cast<char *>(map);
    std::memset(base_, fill, 3 * size_);
    if (mprotect(base_, size_, outside) != 0 ||
        mprotect(base_ + 2 * size_, size_, outside) != 0) {
      munmap(base_, 3 * size_);
      base_ = nullptr;
    }
  }
  ~GuardedPage() {
    if (base_ != nullptr) munmap(base_, 3 * size_);
  }
  GuardedPage(const GuardedPage &) = delete;
  GuardedPage &operator=(const GuardedPage &) = delete;

  [[nodiscard]] bool ok() const { return base_ != nullptr; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] char *begin() const { return base_ + size_; }
  [[nodiscard]] char *end() const { return base_ + 2 * size_; }
  // Places `bytes` so that they end where the page does; returns their start.
  char *put_at_end(const std::vector<unsigned char> &bytes) const {
    char *at = end() - bytes.size();
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    return at;
  }
  [[nodiscard]] std::vector<unsigned char> bytes() const {
    return {begin(), end()};
  }

 private:
  std::size_t size_;
  char *base_ = nullptr;
};

}  // namespace tessera_test

#endif  // TESSERA_TESTS_SUPPORT_GUARDED_PAGE_H_
