#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Builds the bench preset, runs tessera_bench with repetitions and writes
# bench/results.md (medians and ratios), bench/hash_throughput.png and
# bench/tokenize_throughput.png. With REPORT_ONLY=tokenize (and a filter such
# as --benchmark_filter=tokenize), only the tokenizer's sections of
# bench/results.md and its plot are rewritten.
# Needs CMake, Ninja, a C++17 compiler, Google Benchmark (libbenchmark-dev),
# python3 and gnuplot (gnuplot-nox); the peers are optional:
#   libprotobuf-dev libabsl-dev libboost-dev libxxhash-dev
# The tokenizer's real texts come from Debian packages (wamerican, pci.ids),
# installed here when run as root; without them their cases are skipped.
# Extra arguments go to tessera_bench, e.g. --benchmark_filter=vlong.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for tool in cmake ninja python3 gnuplot; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "bench/run.sh: missing: ${missing[*]} (nothing is installed by this script)" >&2
  exit 1
fi

# Texts for the tokenizer's real-data cases, which skip a missing one.
absent=()
for pkg in wamerican pci.ids; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" ||
    absent+=("$pkg")
done
if ((${#absent[@]})); then
  if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${absent[@]}"
  else
    echo "bench/run.sh: not installed (run as root to install them): ${absent[*]};" \
      "the tokenizer's cases on their texts are skipped" >&2
  fi
fi

cmake --workflow --preset bench
out=build/bench/results.json
# One core for the whole run keeps the repetitions steadier: set
# TESSERA_BENCH_CPU to choose it, or to "" to let the scheduler move the run.
pin=()
cpu="${TESSERA_BENCH_CPU-$(($(nproc) - 1))}"
if [[ -n "$cpu" ]] && command -v taskset >/dev/null; then
  pin=(taskset -c "$cpu")
fi
"${pin[@]}" build/bench/bench/tessera_bench \
  --benchmark_repetitions="${REPETITIONS:-15}" \
  --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_min_time="${MIN_TIME:-0.05}" \
  --benchmark_out="$out" --benchmark_out_format=json "$@"

if [[ ${REPORT_ONLY:-} == tokenize ]]; then
  python3 bench/report.py "$out" bench/results.md build/bench/hash_throughput.dat \
    build/bench/tokenize_throughput.dat --only tokenize
else
  python3 bench/report.py "$out" bench/results.md build/bench/hash_throughput.dat \
    build/bench/tokenize_throughput.dat
  gnuplot -e "data='build/bench/hash_throughput.dat'; out='bench/hash_throughput.png'" \
    bench/hash_throughput.gp
fi
# The shape cases give the plot's data; a run without them leaves it as it is.
if [[ -f build/bench/tokenize_throughput.dat ]]; then
  gnuplot -e "data='build/bench/tokenize_throughput.dat'; out='bench/tokenize_throughput.png'" \
    bench/tokenize_throughput.gp
fi
echo "wrote bench/results.md and the plots"
