// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// A short tour of tessera: each facility at work on a small input.

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tessera/fileset.h"
#include "tessera/lookup3.h"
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

// Prints the names that a scan of `dir` with `prefix` collects, and `note`
// after them. The set keeps them in the directory's own order; they are
// sorted here so that the tour prints the same on every file system.
void list_file_set(const char *dir, const char *prefix, const char *note = "") {
  ReadFileSet set(dir, prefix);
  const int count = set.read_dir();
  std::printf("prefix \"%s\": read_dir returned %d%s", prefix, count,
              count > 0 ? ":" : "");
  std::vector<std::string> names;
  for (int i = 0; i < set.length(); ++i) names.push_back(set[i]);
  std::sort(names.begin(), names.end());
  for (const std::string &name : names) std::printf(" %s", name.c_str());
  std::printf("%s\n", note);
}

// Lists the directory given on the command line, or else a scratch directory
// holding data.1, data.2, index and log.
void show_file_set(int argc, char **argv) {
  std::printf("== file sets\n");
  if (argc > 1) {
    list_file_set(argv[1], argc > 2 ? argv[2] : "");
    return;
  }
  std::string dir =
      (std::filesystem::temp_directory_path() / "tessera-tour.XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::printf("no scratch directory\n");
    return;
  }
  for (const char *name : {"data.1", "data.2", "index", "log"}) {
    std::FILE *f = std::fopen((dir + "/" + name).c_str(), "w");
    if (f != nullptr) std::fclose(f);
  }
  list_file_set(dir.c_str(), "data");
  list_file_set(dir.c_str(), "");
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  list_file_set(dir.c_str(), "",
                " (the directory was removed on purpose, to show the failure)");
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
    static_cast<void>(tokenize("", ","));
  } catch (const char *what) {
    std::printf("  empty text throws:      \"%s\"\n", what);
  }
}

}  // namespace

// Usage: tour [directory [prefix]]
int main(int argc, char **argv) {
  show_codec();
  show_hashes();
  show_tokenizer();
  show_file_set(argc, argv);
  return 0;
}
