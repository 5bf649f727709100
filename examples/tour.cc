// Copyright 2026 The tessera Authors.
//
// A short tour of tessera: each facility at work on a small input.

#include <cstdio>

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

}  // namespace

int main() {
  show_codec();
  return 0;
}
