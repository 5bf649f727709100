#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Builds every fuzz target (the `fuzz` preset) and runs each for a bounded
# time, two at a time, from a scratch copy of its seed corpus, so the
# committed corpus under fuzz/corpus/ stays as it is. The stored regression
# inputs under tests/fuzz_regressions/<name>/ are replayed as extra seeds.
#
# Prints per target the executions, coverage and features that libFuzzer
# reached. Exits non-zero when any target finds an input that breaks a
# property or trips a sanitizer; that input is copied to
# tests/fuzz_regressions/<name>/, where it belongs once the fault is fixed.
#
# Environment:
#   TESSERA_FUZZ_SECONDS   run time of each target (default 60)
#   TESSERA_FUZZ_PARALLEL  targets run at once (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

seconds="${TESSERA_FUZZ_SECONDS:-60}"
parallel="${TESSERA_FUZZ_PARALLEL:-2}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin_dir="$root/build/fuzz/fuzz"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Runs one target; its whole output goes to $scratch/<name>.log.
run_one() {
  local name="$1"
  local work="$scratch/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "$root/fuzz/corpus/$name"/* "$work/corpus/"
  local seeds=("$work/corpus")
  if [[ -d $root/tests/fuzz_regressions/$name ]]; then
    seeds+=("$root/tests/fuzz_regressions/$name")
  fi
  # Run inside the scratch directory, with it as TMPDIR too: libFuzzer and
  # the targets' fixtures may leave files behind when a run is cut short.
  (cd "$work" && TMPDIR="$work" "$bin_dir/${name}_fuzz" \
    -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "${seeds[@]}") \
    >"$scratch/$name.log" 2>&1
}

# The targets of the one list (fuzz/targets.inc), each of which the build
# above must have made.
mapfile -t names < <(sed -n 's/^TESSERA_FUZZ_ENTRY(\([a-z0-9_]*\))$/\1/p' \
  "$root/fuzz/targets.inc")
if [[ ${#names[@]} -eq 0 ]]; then
  echo "fuzz/targets.inc lists no fuzz target" >&2
  exit 1
fi
for name in "${names[@]}"; do
  if [[ ! -x $bin_dir/${name}_fuzz ]]; then
    echo "fuzz target $name was not built" >&2
    exit 1
  fi
done

declare -A pid_of
failed=0
report() {
  local name="$1" status="$2" log="$scratch/$1.log"
  local done_line runs_line
  done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)"
  runs_line="$(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1 || true)"
  if [[ $status -eq 0 ]]; then
    printf '%-10s %s | %s\n' "$name" "${runs_line:-?}" "${done_line:-?}"
    return
  fi
  failed=1
  printf '%-10s FAILED (exit %d)\n' "$name" "$status"
  tail -n 60 "$log"
  mkdir -p tests/fuzz_regressions/"$name"
  for artifact in "$scratch/$name/artifacts"/*; do
    [[ -e $artifact ]] || continue
    cp "$artifact" tests/fuzz_regressions/"$name"/
    echo "kept tests/fuzz_regressions/$name/$(basename "$artifact")"
  done
}

echo "running ${names[*]} for ${seconds}s each, ${parallel} at a time"
running=()
for name in "${names[@]}"; do
  run_one "$name" &
  pid_of[$name]=$!
  running+=("$name")
  if [[ ${#running[@]} -ge $parallel ]]; then
    first="${running[0]}"
    status=0
    wait "${pid_of[$first]}" || status=$?
    report "$first" "$status"
    running=("${running[@]:1}")
  fi
done
for name in "${running[@]}"; do
  status=0
  wait "${pid_of[$name]}" || status=$?
  report "$name" "$status"
done

if [[ $failed -ne 0 ]]; then
  echo "fuzzing found a failing input" >&2
  exit 1
fi
echo "fuzzing clean"
