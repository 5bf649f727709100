// Copyright 2026 The tessera Authors.
//
// A short tour of tessera: each facility at work on a small input.

#include <cstdio>
#include <string>
#include <vector>

#include "tessera/string_utils.h"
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

void print_fields(const std::vector<std::string> &fields) {
  std::printf("%zu fields:", fields.size());
  for (const std::string &f : fields) std::printf(" [%s]", f.c_str());
  std::printf("\n");
}

void show_tokenizer() {
  std::printf("== tokenizer\n");
  const std::string line = "name,age;;city,";
  std::printf("\"%s\" split at \",;\"\n", line.c_str());
  std::printf("  keep empty, shown as -: ");
  print_fields(tokenize(line, ",;", false, "-"));
  std::printf("  trim empty:             ");
  print_fields(tokenize(line, ",;", true));
  try {
    tokenize("", ",");
  } catch (const char *what) {
    std::printf("  empty text throws:      \"%s\"\n", what);
  }
}

}  // namespace

int main() {
  show_codec();
  show_tokenizer();
  return 0;
}
