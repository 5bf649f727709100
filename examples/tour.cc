// Copyright 2026 The tessera Authors.
//
// A short tour of tessera: each facility at work on a small input.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tessera/lookup3.h"
#include "tessera/vlong.h"

namespace {

void show_codec() {
  std::printf("== vlong codec\n");
  const long values[] = {
      0, 127, -112, 128, -113, 65536, -9223372036854775807L - 1};
  char buffer[64];
  char *out = buffer;
  int room = sizeof buffer;
  for (long v : values) {
    char *start = out;
    if (write_vlong(&out, &room, v) != 0) {
      std::printf("no room for %ld\n", v);
      return;
    }
    std::printf("%21ld ->", v);
    for (char *p = start; p != out; ++p) {
      std::printf(" %02X", static_cast<unsigned char>(*p));
    }
    std::printf("\n");
  }

  char *in = buffer;
  int avail = static_cast<int>(out - buffer);
  long value;
  std::printf("read back:");
  while (read_vlong(&in, &avail, &value) == 0) std::printf(" %ld", value);
  std::printf("\n");
}

void show_hashes() {
  std::printf("== lookup3 hashes\n");
  const char *const keys[] = {"", "a", "abcd", "abcdefghijklm",
                              "The quick brown fox jumps over the lazy dog"};
  std::printf("%-45s %-10s %-10s %s\n", "key", "hashlittle", "hashbig",
              "hashlittle2 (pc, pb)");
  for (const char *key : keys) {
    const std::size_t n = std::strlen(key);
    uint32_t pc = 0, pb = 0;
    hashlittle2(key, n, &pc, &pb);
    const int width = std::printf("\"%s\"", key);
    std::printf("%*s 0x%08x 0x%08x 0x%08x 0x%08x\n", 45 - width, "",
                hashlittle(key, n, 0), hashbig(key, n, 0), pc, pb);
  }

  // Word arrays hash as numbers; the same values as little-endian bytes give
  // the same hash through hashlittle.
  const uint32_t words[] = {1, 2, 3, 4};
  const unsigned char bytes[] = {1, 0, 0, 0, 2, 0, 0, 0,
                                 3, 0, 0, 0, 4, 0, 0, 0};
  std::printf(
      "hashword {1, 2, 3, 4}: 0x%08x, hashlittle of its bytes: 0x%08x\n",
      hashword(words, 4, 0), hashlittle(bytes, sizeof bytes, 0));
}

}  // namespace

int main() {
  show_codec();
  show_hashes();
  return 0;
}
