// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// The floors the tessera command's timings are judged against
// (bench/tool_bench.py), built on the command's own input and output
// classes so that the command and its floor pay the same I/O:
//
//   tool_floor hash FILE [REPEATS]   reads FILE into memory, then prints the
//                                    median seconds of hashlittle over it
//   tool_floor parse FILE            parses FILE's decimal integers with
//                                    std::from_chars and writes nothing
//   tool_floor print FILE            prints FILE's 64-bit integers (raw,
//                                    native order) as decimal lines with
//                                    std::to_chars to standard output

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tessera/lookup3.h"
#include "tool.h"

namespace {

using tessera::tool::Input;
using tessera::tool::is_space;
using tessera::tool::Output;

int hash(const char *name, int repeats) {
  Input input;
  if (!input.open(name) || !input.fill_all()) return 1;
  std::vector<char> copy(input.data(), input.data() + input.size());
  std::vector<double> seconds;
  std::uint32_t sink = 0;
  for (int i = 0; i < repeats; ++i) {
    auto start = std::chrono::steady_clock::now();
    sink ^= hashlittle(copy.data(), copy.size(), 0);
    auto stop = std::chrono::steady_clock::now();
    seconds.push_back(std::chrono::duration<double>(stop - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("%.6f %08x\n", seconds[seconds.size() / 2], sink);
  return 0;
}

int parse(const char *name) {
  Input input;
  if (!input.open(name)) return 1;
  long sum = 0;
  for (;;) {
    const char *p = input.data();
    const char *end = p + input.size();
    const char *kept = end;
    while (p < end) {
      while (p < end && is_space(*p)) ++p;
      if (p == end) break;
      const char *token = p;
      while (p < end && !is_space(*p)) ++p;
      if (p == end && !input.at_end()) {
        kept = token;
        break;
      }
      long value = 0;
      std::from_chars(token, p, value);
      sum += value;
    }
    input.consume(static_cast<std::size_t>(kept - input.data()));
    if (input.at_end()) break;
    input.fill();
  }
  std::fprintf(stderr, "%ld\n", sum);
  return 0;
}

int print(const char *name) {
  Input input;
  if (!input.open(name) || !input.fill_all()) return 1;
  Output out;
  const std::size_t n = input.size() / sizeof(long);
  for (std::size_t i = 0; i < n; ++i) {
    long value;
    std::memcpy(&value, input.data() + i * sizeof value, sizeof value);
    char *p = out.reserve(21);
    auto result = std::to_chars(p, p + 21, value);
    out.commit(static_cast<std::size_t>(result.ptr - p));
    out.put('\n');
  }
  out.flush();
  return out.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "hash") == 0) {
    return hash(argv[2], argc > 3 ? std::atoi(argv[3]) : 5);
  }
  if (argc == 3 && std::strcmp(argv[1], "parse") == 0) return parse(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "print") == 0) return print(argv[2]);
  std::fputs("usage: tool_floor hash|parse|print FILE\n", stderr);
  return 2;
}
