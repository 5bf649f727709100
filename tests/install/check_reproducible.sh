#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Builds the Debian packages of this checkout's last commit twice, from two
# clones in directories of different names and lengths, seconds apart, with
# SOURCE_DATE_EPOCH unset (so the default, the commit's time, is what makes
# them agree), and compares the .deb files byte for byte. Changes not yet
# committed are not in the clones.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${TESSERA_JOBS:-$(nproc)}
unset SOURCE_DATE_EPOCH

say() { printf -- '-- %s\n' "$*"; }

commit=$(git -C "$src" rev-parse --short HEAD)
trees=("$work/a" "$work/second-tree")
for tree in "${trees[@]}"; do
  [ "$tree" = "${trees[0]}" ] || sleep 2
  git clone -q "$src" "$tree/src"
  cmake -S "$tree/src" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DTESSERA_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$tree/build" -j "$jobs" >/dev/null
  (cd "$tree/build" && cpack -G DEB >/dev/null)
  say "packages of $commit built in $tree at $(date -u +%T)"
done

status=0
for deb in "${trees[0]}"/build/*.deb; do
  name=$(basename "$deb")
  other=${trees[1]}/build/$name
  if cmp -s "$deb" "$other"; then
    say "$name: identical, sha256 $(sha256sum <"$deb" | cut -c1-16)..."
  else
    printf 'reproducibility check failed: %s differs:\n' "$name" >&2
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$other") >&2 || true
    cmp "$deb" "$other" >&2 || true
    status=1
  fi
done
[ "$status" = 0 ] && say "the packages are reproducible"
exit "$status"
