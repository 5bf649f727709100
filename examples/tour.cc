// Copyright 2026 The tessera Authors.
//
// A short tour of tessera: each facility at work on a small input.

#include <cstdio>

#include "tessera/fileset.h"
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

// Lists the entries of `dir` whose names begin with `prefix`, in the order
// the directory returns them.
void show_file_set(const char *dir, const char *prefix) {
  std::printf("== file set: \"%s\" entries beginning with \"%s\"\n", dir,
              prefix);
  ReadFileSet set(dir, prefix);
  const int count = set.read_dir();
  if (count < 0) {
    std::printf("cannot open %s\n", dir);
    return;
  }
  for (int i = 0; i < set.length(); ++i) {
    std::printf("  %s\n", set[i].c_str());
  }
  std::printf("read_dir returned %d\n", count);
}

}  // namespace

// Usage: tour [directory [prefix]]; the file set lists "." by default.
int main(int argc, char **argv) {
  show_codec();
  show_file_set(argc > 1 ? argv[1] : ".", argc > 2 ? argv[2] : "");
  return 0;
}
