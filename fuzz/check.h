// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Shared pieces of the fuzz targets: the property check and a reader that
// draws typed values from the fuzzer's bytes.
//
// Each target is a function `void <name>_one_input(const uint8_t *, size_t)`
// (declared in targets.h) that runs the library on values drawn from the
// input and checks every result against a plain model kept beside it. The
// same functions serve the libFuzzer binaries and the regression test that
// replays stored inputs, so a property fails the same way in both: through
// TESSERA_FUZZ_CHECK, which reports the failed condition and then either
// aborts (the default, so that libFuzzer keeps the input) or hands the
// message to an installed handler.

#ifndef TESSERA_FUZZ_CHECK_H_
#define TESSERA_FUZZ_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessera_fuzz {

// Called with a description of the failed condition. It must not return:
// it throws or ends the process.
using FailureHandler = void (*)(const std::string &message);

// Installs `handler` for every later failed check; nullptr restores the
// default, which prints the message to stderr and aborts.
void set_failure_handler(FailureHandler handler);

// Reports a failed check at `file`:`line` and does not return.
[[noreturn]] void fail(const char *file, int line, const std::string &what);

// Draws values from the front of the fuzzer's bytes. Once the bytes run out
// every draw yields zeros (or an empty string), so a target never needs to
// test for the end before each draw.
class ByteReader {
 public:
  ByteReader(const std::uint8_t *data, std::size_t size)
      : data_(data), size_(size) {}

  std::size_t remaining() const { return size_ - pos_; }
  bool empty() const { return pos_ == size_; }

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  // Little-endian from the next `n` (at most 8) bytes.
  std::uint64_t bits(int n) {
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k) v |= std::uint64_t{byte()} << (8 * k);
    return v;
  }

  // The next `n` bytes (fewer when the input ends first).
  std::string bytes(std::size_t n) {
    if (n > remaining()) n = remaining();
    std::string out(reinterpret_cast<const char *>(data_ + pos_), n);
    pos_ += n;
    return out;
  }

  // A string whose length, at most `max_length`, is drawn first.
  std::string short_string(std::size_t max_length) {
    return bytes(byte() % (max_length + 1));
  }

  // Everything not yet drawn.
  std::string rest() { return bytes(remaining()); }

 private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace tessera_fuzz

#define TESSERA_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) \
               : ::tessera_fuzz::fail(__FILE__, __LINE__, #condition))

#endif  // TESSERA_FUZZ_CHECK_H_
