// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// A host program linked fully statically: every facility once, with values
// that are fixed, and texts long enough that the tokenizer's wide scans do
// the work. In such a program the C library's start-up code runs the
// indirect functions' resolvers before thread-local storage exists, so a
// resolver that read the stack guard (at %fs:0x28) would stop it before
// main; on an emulated processor without AVX2 the resolvers must pick
// variants it can execute. Prints what differs and returns 1, or returns 0.

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tessera/fileset.h"
#include "tessera/lookup3.h"
#include "tessera/string_utils.h"
#include "tessera/vlong.h"

namespace {

int failures = 0;

void expect(bool ok, const char *what) {
  if (!ok) {
    std::printf("FAIL %s\n", what);
    ++failures;
  }
}

void check_vlong() {
  const long values[] = {0,   127,          128,       -113,
                         300, -5000000000L, INT64_MAX, INT64_MIN};
  char buf[128];
  char *out = buf;
  int room = sizeof buf;
  for (long v : values) expect(write_vlong(&out, &room, v) == 0, "write");
  expect(std::memcmp(buf + 2, "\x8F\x80", 2) == 0, "128 is 8F 80");
  char *in = buf;
  int avail = static_cast<int>(out - buf);
  for (long v : values) {
    long got = 0;
    expect(read_vlong(&in, &avail, &got) == 0 && got == v, "read back");
  }
  long rest = 0;
  expect(read_vlong(&in, &avail, &rest) == -1 && avail == 0, "clean end");
}

void check_hashes() {
  expect(hashlittle("abcd", 4, 0) == 0xb5f4889cU, "hashlittle");
  const std::uint32_t ids[] = {1, 2, 3, 4};
  expect(hashword(ids, 4, 0) == 0x66491246U, "hashword");
  std::uint32_t pc = 0;
  std::uint32_t pb = 0;
  hashlittle2("abc", 3, &pc, &pb);
  expect(pc == 0x0e397631U && pb == 0x3c03be9eU, "hashlittle2");
}

// The fields of `text` cut at every byte of `delimiters`, one byte at a time.
std::vector<std::string> split_slowly(const std::string &text,
                                      const std::string &delimiters) {
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (delimiters.find(c) != std::string::npos) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

void check_tokenize() {
  expect(tokenize("id=7;name=ada,,x", ";,", false, "?") ==
             std::vector<std::string>{"id=7", "name=ada", "?", "x"},
         "tokenize a short line");
  // Sets of one, three and nine delimiters take different scans.
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += "field" + std::to_string(i * 7) + ",;:"[i % 3];
  for (const char *set : {",", ",;:", ",;:!?.-_/"}) {
    expect(tokenize(text, set) == split_slowly(text, set), "tokenize a text");
  }
  bool thrown = false;
  try {
    static_cast<void>(tokenize("", ","));
  } catch (const char *) {
    thrown = true;
  }
  expect(thrown, "tokenize throws on an empty text");
}

void check_fileset() {
  char dir[] = "/tmp/tessera-static-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    expect(false, "mkdtemp");
    return;
  }
  const std::string path = dir;
  for (const char *name : {"app.log.1", "app.log.2", "other"}) {
    std::FILE *f = std::fopen((path + "/" + name).c_str(), "w");
    expect(f != nullptr, "create a file");
    if (f != nullptr) std::fclose(f);
  }
  ReadFileSet logs(path, "app.log.");
  expect(logs.read_dir() == 2, "read_dir");
  for (const char *name : {"app.log.1", "app.log.2", "other"}) {
    unlink((path + "/" + name).c_str());
  }
  rmdir(dir);
}

}  // namespace

int main() {
  check_vlong();
  check_hashes();
  check_tokenize();
  check_fileset();
  if (failures != 0) return 1;
  std::printf("static consumer: every facility gave its fixed results\n");
  return 0;
}
