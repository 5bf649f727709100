// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.

#include "vlong_peer.h"

#include <cstdint>

#ifdef TESSERA_BENCH_HAVE_PROTOBUF
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/parse_context.h>
#include <google/protobuf/wire_format_lite.h>
#endif

extern "C" {

int floor_write_vlong(char **dest, int *left, long i) noexcept {
  char *p = *dest;
  *p = static_cast<char>(i);
  *dest = p + 1;
  *left -= 1;
  return 0;
}

int floor_read_vlong(char **src, int *left, long *i) noexcept {
  char *p = *src;
  *i = static_cast<signed char>(*p);
  *src = p + 1;
  *left -= 1;
  return 0;
}

#ifdef TESSERA_BENCH_HAVE_PROTOBUF

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedOutputStream;

// The longest varint of a 64-bit value.
constexpr int kMaxVarint = 10;

int protobuf_write_vlong(char **dest, int *left, long i) noexcept {
  const std::uint64_t z = WireFormatLite::ZigZagEncode64(i);
  const int room = *left;
  // The size is only worked out where the room could be too small.
  if (room < kMaxVarint &&
      room < static_cast<int>(CodedOutputStream::VarintSize64(z))) {
    return -1;
  }
  auto *p = reinterpret_cast<std::uint8_t *>(*dest);
  auto *end = CodedOutputStream::WriteVarint64ToArray(z, p);
  *dest = reinterpret_cast<char *>(end);
  *left = room - static_cast<int>(end - p);
  return 0;
}

int protobuf_read_vlong(char **src, int *left, long *i) noexcept {
  const char *p = *src;
  const int avail = *left;
  std::uint64_t z = 0;
  const char *end = nullptr;
  if (avail >= kMaxVarint) {
    end = google::protobuf::internal::VarintParse(p, &z);
    if (end == nullptr) return -1;
  } else {
    // Near the end of the input: one byte at a time within the count.
    int k = 0;
    for (; k < avail; ++k) {
      const auto byte = static_cast<std::uint8_t>(p[k]);
      z |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * k);
      if (byte < 0x80) break;
    }
    if (k == avail) return -1;
    end = p + k + 1;
  }
  *i = WireFormatLite::ZigZagDecode64(z);
  *src = const_cast<char *>(end);
  *left = avail - static_cast<int>(end - p);
  return 0;
}

#endif  // TESSERA_BENCH_HAVE_PROTOBUF

}  // extern "C"
