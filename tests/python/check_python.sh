#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# The Python module as users get it: a release build for Debian's python3
# (or, without it, the python3 on PATH) in a scratch tree, installed with
# `cmake --install` into a prefix and tested there with the pytest suite;
# then the package python3-tessera, its contents, control fields and
# lintian, unpacked with the runtime package and tested again, with no path
# into the build tree.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${TESSERA_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-4}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check="Python package check"
# shellcheck source=tests/support/package_check.sh
. "$src/tests/support/package_check.sh"

python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)
"$python" -c "import pytest, hypothesis" 2>/dev/null ||
  fail "$python lacks pytest or Hypothesis (Debian: python3-pytest python3-hypothesis)"
version=$(grep -m1 -oP '^\s+VERSION \K[0-9.]+' "$src/CMakeLists.txt")

build=$work/build
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTESSERA_BUILD_TESTS=OFF -DTESSERA_BUILD_EXAMPLES=OFF \
  -DPython3_EXECUTABLE="$python" -DCMAKE_INSTALL_PREFIX=/usr \
  >"$work/configure.log" ||
  fail "configure: $(cat "$work/configure.log")"
grep -q "Python module: for $python" "$work/configure.log" ||
  fail "the module is not built for $python"
cmake --build "$build" -j "$jobs" >/dev/null

# Runs the suite on the module in directory $1 (more variables for the
# environment may follow), from a directory outside both trees.
run_suite() {
  local dir=$1
  shift
  (cd "$work" && env "$@" PYTHONPATH="$dir" TESSERA_PYTHON_EXPECT_DIR="$dir" \
    PYTHONDONTWRITEBYTECODE=1 "$python" -m pytest -q -p no:cacheprovider \
    "$src/python/tests") >"$work/pytest.log" 2>&1 || {
    cat "$work/pytest.log"
    fail "pytest against $dir"
  }
  tail -1 "$work/pytest.log"
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pydir=$(find "$prefix" -name 'tessera.cpython-*.so' -printf '%h\n')
[ -n "$pydir" ] || fail "no module installed under $prefix"
[ -f "$pydir/tessera.pyi" ] || fail "no stub beside the installed module"
say "installed in ${pydir#"$prefix"/}: $(cd "$pydir" && echo tessera*)"
say "installed tree: $(run_suite "$pydir")"

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/python3-tessera_"${version}"_*.deb)
runtime_deb=$(ls "$build"/libtessera0_"${version}"_*.deb)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' |
  sort >"$work/files.txt"
module=$(grep -x '/usr/lib/python3/dist-packages/tessera\.cpython-.*\.so' \
  "$work/files.txt") || fail "python3-tessera: no module in dist-packages"
printf '%s\n' "$module" /usr/lib/python3/dist-packages/tessera.pyi \
  /usr/share/doc/python3-tessera/changelog.gz \
  /usr/share/doc/python3-tessera/copyright \
  /usr/share/lintian/overrides/python3-tessera | sort |
  diff -u - "$work/files.txt" || fail "python3-tessera holds more or less"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = python ] || fail "section $(field Section)"
depends=$(field Depends)
for dep in "libtessera0 (= $version)" "python3 (>= 3." "python3 (<< 3." libc6; do
  grep -qF "$dep" <<<"$depends" || fail "Depends '$depends' lacks $dep"
done
say "$(basename "$deb"): contents; Depends: $depends"
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$runtime_deb" "$root"
if readelf -d "$root$module" | grep -qE 'R(UN)?PATH'; then
  fail "the packaged module carries a library search path"
fi
lintian_clean "$deb"
libdir=$(dirname "$(find "$root" -name 'libtessera.so.0')")
say "unpacked packages: $(run_suite "$root/usr/lib/python3/dist-packages" \
  LD_LIBRARY_PATH="$libdir")"
