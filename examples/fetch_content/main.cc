// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Splits each argument at commas and semicolons and prints its fields with
// their lookup3 hashes.

#include <cstdio>
#include <string>

#include "tessera/lookup3.h"
#include "tessera/string_utils.h"

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    try {
      for (const std::string &field : tokenize(argv[i], ",;", false, "-")) {
        std::printf("%08x %s\n", hashlittle(field.data(), field.size(), 0),
                    field.c_str());
      }
    } catch (const char *message) {  // an empty argument
      std::fprintf(stderr, "%s\n", message);
      return 1;
    }
  }
  return 0;
}
