// SPDX-License-Identifier: MIT
// Copyright 2026 The tessera Authors.
//
// Implementations timed side by side within one benchmark case: every
// iteration gives each of them the same work once, in an order that rotates
// from iteration to iteration, and times each one on its own. This machine is
// shared and its speed drifts by more, from one case to the next, than the
// differences these cases look for; within one iteration the drift meets all
// the implementations alike.

#ifndef TESSERA_BENCH_TURNS_H_
#define TESSERA_BENCH_TURNS_H_

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace tessera_bench {

// The place in the rotation of the next iteration of any case timed in
// turns. It carries on from one run of a case to the next, so that a case
// timed in a few iterations a run (one call on a whole text each) puts each
// implementation first as often as the others over its repetitions, rather
// than always the first.
inline std::size_t &next_turn() {
  static std::size_t turn = 0;
  return turn;
}

// The benchmark loop of a case timed in turns, for the implementations
// `names`, tessera's first. On every iteration `prepare()` runs untimed,
// chooses the iteration's work and returns how many units (calls) it holds;
// then `run(j)` does that work by implementation j, each timed separately.
// The iteration's time, for a case registered with UseManualTime, is the sum
// of all of them. `after(j)`, if given, runs untimed right after run(j):
// where it frees what run(j) made, the next implementation finds memory as a
// program that drops each result does. Sets the counters <name>_ns, each
// implementation's nanoseconds per unit, and <name>_over_<first>, its time
// over the first one's (above 1, the first is faster); returns the units done
// in all.
template <class Prepare, class Run, class After = void (*)(std::size_t)>
std::size_t time_in_turns(
    benchmark::State &state, const std::vector<std::string> &names,
    Prepare prepare, Run run, After after = [](std::size_t /*j*/) {}) {
  using Clock = std::chrono::steady_clock;
  const std::size_t k = names.size();
  std::vector<Clock::duration> spent(k, Clock::duration::zero());
  std::size_t units = 0;
  std::size_t &turn = next_turn();
  for (auto _ : state) {
    units += prepare();
    Clock::duration all = Clock::duration::zero();
    for (std::size_t j = 0; j < k; ++j) {
      const std::size_t which = (turn + j) % k;
      const Clock::time_point start = Clock::now();
      run(which);
      const Clock::duration took = Clock::now() - start;
      after(which);
      spent[which] += took;
      all += took;
    }
    state.SetIterationTime(std::chrono::duration<double>(all).count());
    ++turn;
  }
  if (units == 0) return 0;
  std::vector<double> ns(k);
  for (std::size_t j = 0; j < k; ++j) {
    ns[j] = std::chrono::duration<double, std::nano>(spent[j]).count() /
            static_cast<double>(units);
    state.counters[names[j] + "_ns"] = ns[j];
  }
  for (std::size_t j = 1; j < k; ++j)
    state.counters[names[j] + "_over_" + names[0]] = ns[j] / ns[0];
  return units;
}

}  // namespace tessera_bench

#endif  // TESSERA_BENCH_TURNS_H_
