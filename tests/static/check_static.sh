#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Builds tessera optimised with GCC and with clang, installs each into a
# scratch prefix, and builds the static consumer (this directory) against the
# install through find_package(tessera COMPONENTS static), linked with
# -static by the same compiler; its tests run it on this processor and under
# qemu-x86_64 -cpu Nehalem. The GCC build is the default shared one, which
# installs libtessera.a beside the shared object, the clang build a static
# one (-DBUILD_SHARED_LIBS=OFF). A GCC release build made already (the
# release preset's, as CI makes it once for several checks) serves as the
# GCC build when TESSERA_RELEASE_BUILD names its directory.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${TESSERA_JOBS:-$(nproc)}

for cxx in g++ clang++; do
  shared=ON
  [ "$cxx" = clang++ ] && shared=OFF
  build=$work/$cxx/build
  prefix=$work/$cxx/prefix
  if [ "$cxx" = g++ ] && [ -n "${TESSERA_RELEASE_BUILD:-}" ]; then
    build=$TESSERA_RELEASE_BUILD
  else
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared \
      -DBUILD_TESTING=OFF -DTESSERA_BUILD_EXAMPLES=OFF >/dev/null
  fi
  cmake --build "$build" -j "$jobs" >/dev/null
  cmake --install "$build" --prefix "$prefix" >/dev/null
  if [ "$shared" = OFF ] && find "$prefix" -name 'libtessera.so*' | grep -q .; then
    echo "a static build installed a shared object" >&2
    exit 1
  fi
  consumer=$work/$cxx/consumer
  cmake -S "$src/tests/static" -B "$consumer" -G Ninja \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$consumer" -j "$jobs" >/dev/null
  echo "-- $cxx, BUILD_SHARED_LIBS=$shared:"
  ctest --test-dir "$consumer" --output-on-failure |
    grep -E "Test +#|tests passed|FATAL|ended with"
done
echo "-- static consumers passed"
