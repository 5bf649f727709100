#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Writes the baselines that the ABI guard compares every build with, from the
# abi preset (optimised, with debug information): tests/abi/libtessera.abi
# from the library, tests/abi/probe.abi from the probe of the C functions'
# declarations. Run it only to record a deliberate change of the ABI, and
# commit it with the version change that docs/packaging.md asks for.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset abi >/dev/null
cmake --build --preset abi -j "${TESSERA_JOBS:-3}" >/dev/null
# No paths or source locations: the baselines are the same from any checkout.
for pair in libtessera.abi:build/abi/libtessera.so \
  probe.abi:build/abi/tests/abi/libtessera_abi_probe.so; do
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs \
    --type-id-style hash --out-file "tests/abi/${pair%%:*}" "${pair#*:}"
  echo "wrote tests/abi/${pair%%:*}"
done
