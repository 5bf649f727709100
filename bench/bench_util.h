// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Shared by the benchmark sources: the seeded random source every
// input is drawn from, the core-clock calibration behind the bytes-per-cycle
// figures, and the check that a peer agrees with tessera before either is
// timed.

#ifndef TESSERA_BENCH_BENCH_UTIL_H_
#define TESSERA_BENCH_BENCH_UTIL_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace tessera_bench {

// Every input is generated from this seed (mixed with a per-input salt), so
// all runs on all machines time the same bytes.
inline constexpr std::uint64_t kSeed = 0x7e55e7a2026ULL;

inline std::mt19937_64 seeded_rng(std::uint64_t salt) {
  return std::mt19937_64(kSeed ^ (salt * 0x9e3779b97f4a7c15ULL));
}

// Core clock cycles per second, measured once: a chain of dependent register
// additions runs at one addition per cycle, so timing a known-length chain
// gives the clock the code actually ran at (which the time-stamp counter, at
// its fixed nominal rate, does not).
double core_hz();
// Time-stamp counter ticks per second, measured against the steady clock.
double tsc_hz();

// Marks the benchmark as failed when tessera and its peer disagree on the
// input; the caller then returns before timing anything.
inline bool agree(benchmark::State &state, bool same, const std::string &what) {
  if (!same)
    state.SkipWithError(("peer and tessera disagree: " + what).c_str());
  return same;
}

}  // namespace tessera_bench

#endif  // TESSERA_BENCH_BENCH_UTIL_H_
