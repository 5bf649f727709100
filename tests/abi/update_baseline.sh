#!/usr/bin/env bash
# Writes tests/abi/libtessera.abi, the baseline that the ABI guard compares
# every build with, from the library of the abi preset (optimised, with
# debug information). Run it only to record a deliberate change of the ABI,
# and commit it with the version change that the README asks for.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset abi >/dev/null
cmake --build --preset abi -j "${TESSERA_JOBS:-3}" >/dev/null
# No paths or source locations: the baseline is the same from any checkout.
abidw --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash \
  --out-file tests/abi/libtessera.abi build/abi/libtessera.so
echo "wrote tests/abi/libtessera.abi"
