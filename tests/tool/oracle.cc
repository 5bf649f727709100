// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The library's own values for the command's tests, computed in memory
// without any of the command's code:
//
//   oracle file ALGORITHM SEED [SEED2] FILE   the hash of FILE's bytes, read
//                                             whole into memory
//   oracle zeros ALGORITHM SEED BYTES         the hash of BYTES zero bytes of
//                                             an anonymous mapping
//
// Prints the hash as the command does (8 hex digits, 16 for hashlittle2).

#include <sys/mman.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tessera/lookup3.h"

namespace {

int print_hash(const char *algorithm, const void *key, std::size_t n,
               std::uint32_t seed, std::uint32_t seed2) {
  if (std::strcmp(algorithm, "hashlittle") == 0) {
    std::printf("%08" PRIx32 "\n", hashlittle(key, n, seed));
  } else if (std::strcmp(algorithm, "hashbig") == 0) {
    std::printf("%08" PRIx32 "\n", hashbig(key, n, seed));
  } else if (std::strcmp(algorithm, "hashlittle2") == 0) {
    std::uint32_t c = seed, b = seed2;
    hashlittle2(key, n, &c, &b);
    std::printf("%08" PRIx32 "%08" PRIx32 "\n", c, b);
  } else if (std::strcmp(algorithm, "hashword") == 0) {
    std::vector<std::uint32_t> words(n / 4);
    if (!words.empty()) std::memcpy(words.data(), key, 4 * words.size());
    std::printf("%08" PRIx32 "\n", hashword(words.data(), words.size(), seed));
  } else {
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 5 && std::strcmp(argv[1], "file") == 0) {
    std::uint32_t seed2 = argc == 6 ? std::strtoul(argv[4], nullptr, 0) : 0;
    std::ifstream in(argv[argc - 1], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)),
                      std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return 1;
    return print_hash(argv[2], bytes.data(), bytes.size(),
                      std::strtoul(argv[3], nullptr, 0), seed2);
  }
  if (argc == 5 && std::strcmp(argv[1], "zeros") == 0) {
    std::size_t n = std::strtoull(argv[4], nullptr, 0);
    void *zeros = mmap(nullptr, n, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (zeros == MAP_FAILED) return 1;
    return print_hash(argv[2], zeros, n, std::strtoul(argv[3], nullptr, 0), 0);
  }
  std::fputs("usage: oracle file|zeros ALGORITHM SEED [SEED2] FILE|BYTES\n",
             stderr);
  return 2;
}
