#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Shows that the ABI guard (check_abi.cmake) catches what breaks callers and
# lets pass what does not. A scratch copy of the library is built with debug
# information; each case below plants one change in it, rebuilds, runs the
# guard against the committed baseline, and expects it to pass or to fail
# with a report naming the change. The copy is restored between cases.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
baseline=$src/tests/abi/libtessera.abi
work=$(mktemp -d)
trap '[ -n "${TESSERA_ABI_SELFTEST_KEEP:-}" ] || rm -rf "$work"' EXIT
jobs=${TESSERA_JOBS:-3}

copy=$work/tree
mkdir -p "$copy"
cp -r "$src/CMakeLists.txt" "$src/LICENSE" "$src/cmake" "$src/include" "$src/src" \
  "$src/tests" "$src/fuzz" "$copy/"
# The tests are configured for the probe target; only it and the library are
# built.
cmake -S "$copy" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSERA_BUILD_TESTS=ON -DTESSERA_BUILD_EXAMPLES=OFF \
  -DTESSERA_BUILD_TOOLS=OFF -DTESSERA_BUILD_PYTHON=OFF >/dev/null
lib=$work/build/libtessera.so
probe=$work/build/tests/abi/libtessera_abi_probe.so

# Replaces the first occurrence of OLD by NEW in FILE (relative to the copy),
# or appends NEW when OLD is empty; fails when OLD is not there, so that a
# case never passes for want of its change.
plant() {
  python3 - "$copy/$1" "$2" "$3" <<'EOF'
import sys
path, old, new = sys.argv[1:]
text = open(path).read()
if old and old not in text:
    sys.exit("%s: %r not found" % (path, old))
text = text.replace(old, new, 1) if old else text + new
open(path, "w").write(text)
EOF
}

guard() {
  cmake -DABIDIFF=abidiff -DREADELF=readelf -DBASELINE="$baseline" \
    -DLIBRARY="$lib" -DPROBE_BASELINE="$src/tests/abi/probe.abi" \
    -DPROBE="$probe" -P "$src/tests/abi/check_abi.cmake" >"$work/report" 2>&1
}

# Each case: a name, the expected outcome (pass, or a pattern the report of
# a failing guard must contain), and the edits, as file|old|new triples.
ifunc_decl='
using hashword2_fn = void (*)(const uint32_t *, size_t, uint32_t *,
                              uint32_t *) noexcept;
namespace {
[[maybe_unused]] hashword2_fn resolve_hashword2() __asm__(
    "tessera_resolve_hashword2");
hashword2_fn resolve_hashword2() { return hashword2_baseline; }
}  // namespace
extern "C" {
TESSERA_EXPORT void hashword2(const uint32_t *k, size_t length, uint32_t *pc,
                              uint32_t *pb) noexcept
    __attribute__((ifunc("tessera_resolve_hashword2")));
}
'
cases=(
  "unchanged|pass"
  "hashword2 as an indirect function|pass|src/lookup3.cc|TESSERA_EXPORT void hashword2(|static void hashword2_baseline(|src/lookup3.cc||$ifunc_decl"
  "hashword2 as an indirect function taking a 32-bit length|tessera_abi_probe_hashword2|src/lookup3.cc|TESSERA_EXPORT void hashword2(|static void hashword2_baseline(|src/lookup3.cc||${ifunc_decl//size_t length/uint32_t length}|src/lookup3.cc|hashword2_baseline(const uint32_t *k, size_t length|hashword2_baseline(const uint32_t *k, uint32_t length|src/lookup3.cc|(const uint32_t *, size_t, uint32_t *,|(const uint32_t *, uint32_t, uint32_t *,|include/tessera/lookup3.h|void hashword2(const uint32_t *k, size_t length|void hashword2(const uint32_t *k, uint32_t length"
  "FileSet gains a data member|size changed|include/tessera/fileset.h|std::vector<std::string> filename_;|std::vector<std::string> filename_;
  int generation_ = 0;"
  "ReadFileSet gains a data member|size changed|include/tessera/fileset.h|  [[nodiscard]] int read_dir();|  [[nodiscard]] int read_dir();

 private:
  long scans_ = 0;"
  "FileSet gains a virtual function before its destructor|virtual at voffset|include/tessera/fileset.h|  virtual ~FileSet();|  virtual int refresh() { return 0; }
  virtual ~FileSet();"
  "read_vlong takes a long count|tessera_abi_probe_read_vlong|include/tessera/vlong.h|int read_vlong(char **src, int *left,|int read_vlong(char **src, long *left,|src/vlong.cc|int read_vlong(char **src, int *left, long *i)|int read_vlong(char **src, long *left, long *i)"
  "FileSet::length returns long|return type changed|include/tessera/fileset.h|int length() const;|long length() const;|src/fileset.cc|int FileSet::length() const|long FileSet::length() const"
  "hashbig is no longer exported|1 Removed function|src/lookup3.cc|TESSERA_EXPORT uint32_t hashbig(|uint32_t hashbig("
  "a new exported function|1 Added function|src/lookup3.cc||
extern \"C\" TESSERA_EXPORT uint32_t hashword_twice(uint32_t v) noexcept {
  return v * 2;
}
|src/tessera.map|global:|global:
    hashword_twice;"
)

failed=0
for case in "${cases[@]}"; do
  IFS='|' read -r -d '' name expect rest <<<"$case" || true
  IFS='|' read -r -d '' -a edits <<<"$rest" || true
  # read -d '' keeps the here-string's final newline on the last field.
  ((${#edits[@]})) && edits[-1]=${edits[-1]%$'\n'}
  expect=${expect%$'\n'}
  touched=()
  for ((k = 0; k + 2 < ${#edits[@]}; k += 3)); do
    plant "${edits[k]}" "${edits[k + 1]}" "${edits[k + 2]}"
    touched+=("${edits[k]}")
  done
  cmake --build "$work/build" -j "$jobs" --target tessera tessera_abi_probe \
    >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; echo "FAIL $name: the planted change does not build"; exit 1; }

  outcome=ok
  if guard; then
    [ "$expect" = pass ] || outcome="the guard passed it"
  elif [ "$expect" = pass ]; then
    outcome="the guard failed it"
  elif ! grep -q -- "$expect" "$work/report"; then
    outcome="the report does not say '$expect'"
  fi
  if [[ $name == "hashword2 as an indirect function"* ]] &&
    ! grep -q ' IFUNC .* hashword2$' <<<"$(readelf --dyn-syms -W "$lib")"; then
    outcome="hashword2 did not become an IFUNC symbol"
  fi
  if [ "$outcome" = ok ]; then
    printf 'ok    %-58s %s\n' "$name" \
      "$([ "$expect" = pass ] && echo "passes" || echo "caught: $expect")"
  else
    printf 'FAIL  %-58s %s\n' "$name" "$outcome"
    sed 's/^/      /' "$work/report"
    failed=1
  fi
  if [ -n "${TESSERA_ABI_SELFTEST_VERBOSE:-}" ]; then
    sed 's/^/      /' "$work/report"
  fi
  for f in "${touched[@]}"; do cp "$src/$f" "$copy/$f"; done
done
exit $failed
