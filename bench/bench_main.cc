// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Entry point of tessera_bench: records how the cycle figures were obtained
// in the report's context, then runs the registered benchmarks.

#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_util.h"

namespace tessera_bench {
namespace {

// Runs `rounds` x 100 dependent additions and returns the seconds taken.
double time_add_chain(std::uint64_t rounds) {
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t acc = 0;
  for (std::uint64_t r = 0; r < rounds; ++r) {
    // Each add depends on the previous one; the loop counter runs beside them
    // on other ports, so an iteration costs one cycle per add.
    asm volatile(
        ".rept 100\n\t"
        "add $1, %0\n\t"
        ".endr"
        : "+r"(acc));
  }
  benchmark::DoNotOptimize(acc);
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(stop - start).count();
}

// The processor's model name as the kernel reports it.
std::string cpu_model() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  }
  return "unknown";
}

// The clock again, as a benchmark of its own: its repetitions are interleaved
// with those of every other case, so report.py can turn bytes per second into
// bytes per cycle at the clock the machine ran during the run, not only at
// start-up.
void dependent_adds(benchmark::State &state) {
  std::uint64_t acc = 0;
  for (auto _ : state) {
    asm volatile(
        ".rept 1000\n\t"
        "add $1, %0\n\t"
        ".endr"
        : "+r"(acc));
  }
  benchmark::DoNotOptimize(acc);
  state.counters["adds_per_iteration"] = 1000;
}
BENCHMARK(dependent_adds)->Name("clock/dependent_adds");

}  // namespace

double core_hz() {
  static const double hz = [] {
    time_add_chain(2'000'000);  // let the clock settle at its working rate
    double best = 1e30;
    constexpr std::uint64_t kRounds = 2'000'000;  // 2e8 cycles, ~60 ms
    for (int k = 0; k < 5; ++k) best = std::min(best, time_add_chain(kRounds));
    return kRounds * 100.0 / best;
  }();
  return hz;
}

double tsc_hz() {
  static const double hz = [] {
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t ticks0 = __rdtsc();
    std::chrono::duration<double> elapsed{};
    while (elapsed.count() < 0.05) {
      elapsed = std::chrono::steady_clock::now() - start;
    }
    return (__rdtsc() - ticks0) / elapsed.count();
  }();
  return hz;
}

}  // namespace tessera_bench

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("cpu_model", tessera_bench::cpu_model());
  char text[64];
  std::snprintf(text, sizeof text, "%.3f GHz", tessera_bench::core_hz() / 1e9);
  benchmark::AddCustomContext("core_clock",
                              std::string(text) +
                                  " (dependent-add chain, 1 cycle per add; "
                                  "bytes_per_cycle = bytes/s / this clock)");
  std::snprintf(text, sizeof text, "%.3f GHz", tessera_bench::tsc_hz() / 1e9);
  benchmark::AddCustomContext("tsc_clock",
                              std::string(text) + " (rdtsc vs steady_clock)");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
