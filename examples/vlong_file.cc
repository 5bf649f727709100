// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Writes a file of integers in the vlong format and reads it back:
//
//   vlong_file path
//
// The values are the deltas of a rising sequence, as a sorted index would
// store them: small numbers, most of them one byte each. The file is read
// back in blocks, and a value cut at a block's end is completed with the
// next block, as a reader of a stream must.

#include <cstdio>
#include <cstring>
#include <vector>

#include "tessera/vlong.h"

namespace {

constexpr int kBlock = 64;  // small, so that values straddle blocks

std::vector<long> sample_values() {
  std::vector<long> values;
  long previous = 0;
  for (long i = 0; i < 1000; ++i) {
    const long next = previous + (i * i) % 300 + 1;
    values.push_back(next - previous);
    previous = next;
  }
  values.push_back(-1);  // negative and extreme values round trip too
  values.push_back(-9223372036854775807L - 1);
  values.push_back(9223372036854775807L);
  return values;
}

bool write_file(const char *path, const std::vector<long> &values) {
  std::FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  char block[kBlock];
  char *out = block;
  int room = kBlock;
  bool ok = true;
  for (long v : values) {
    if (write_vlong(&out, &room, v) != 0) {  // no room: flush the block
      ok = ok && std::fwrite(block, 1, out - block, f) ==
                     static_cast<size_t>(out - block);
      out = block;
      room = kBlock;
      ok = ok && write_vlong(&out, &room, v) == 0;
    }
  }
  ok = ok && std::fwrite(block, 1, out - block, f) ==
                 static_cast<size_t>(out - block);
  return std::fclose(f) == 0 && ok;
}

// Returns false on a read error or a value cut short at the end.
bool read_file(const char *path, std::vector<long> *values) {
  std::FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  char buffer[2 * kBlock];
  int avail = 0;  // bytes of buffer not yet decoded, at its start
  size_t got;
  while ((got = std::fread(buffer + avail, 1, kBlock, f)) > 0) {
    avail += static_cast<int>(got);
    char *in = buffer;
    long v;
    while (read_vlong(&in, &avail, &v) == 0) values->push_back(v);
    std::memmove(buffer, in, avail);  // the start of a value cut short
  }
  const bool ok = !std::ferror(f) && avail == 0;
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s path\n", argv[0]);
    return 2;
  }
  const std::vector<long> values = sample_values();
  if (!write_file(argv[1], values)) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<long> back;
  if (!read_file(argv[1], &back)) {
    std::fprintf(stderr, "%s: cannot be read back whole\n", argv[1]);
    return 1;
  }
  if (back != values) {
    std::fprintf(stderr, "%s: %zu values read, not the %zu written\n", argv[1],
                 back.size(), values.size());
    return 1;
  }
  long bytes = 0;
  if (std::FILE *f = std::fopen(argv[1], "rb")) {
    std::fseek(f, 0, SEEK_END);
    bytes = std::ftell(f);
    std::fclose(f);
  }
  std::printf("%zu values in %ld bytes, read back equal\n", values.size(),
              bytes);
  return 0;
}
