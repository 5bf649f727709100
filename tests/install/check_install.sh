#!/usr/bin/env bash
# Installs tessera into a scratch prefix, packages it, and builds real
# consumers against both: the examples through find_package and through
# pkg-config, and a C11 program through the C headers.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${TESSERA_JOBS:-$(nproc)}

say() { printf -- '-- %s\n' "$*"; }
fail() { printf 'install check failed: %s\n' "$*" >&2; exit 1; }

build=$work/build
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DTESSERA_BUILD_TESTS=OFF -DTESSERA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
DESTDIR=$work/stage cmake --install "$build" >/dev/null
stage=$work/stage

# What the install laid down, as absolute paths under the prefix.
sed "s|^$stage||" "$build/install_manifest.txt" | sort >"$work/installed.txt"
say "installed files:"
sed 's/^/     /' "$work/installed.txt"
libdir=$(dirname "$(grep -m1 '/libtessera\.so\.0$' "$work/installed.txt")") ||
  fail "no libtessera.so.0 installed"
for f in "$libdir/libtessera.so" "$libdir/libtessera.so.0" \
  "$libdir/libtessera.so.0.1.0" "$libdir/pkgconfig/tessera.pc" \
  "$libdir/cmake/tessera/tesseraConfig.cmake" \
  "$libdir/cmake/tessera/tesseraConfigVersion.cmake" \
  /usr/include/tessera/vlong.h /usr/include/tessera/lookup3.h \
  /usr/include/tessera/fileset.h; do
  grep -qx -- "$f" "$work/installed.txt" || fail "$f is not installed"
done
[ -L "$stage$libdir/libtessera.so" ] || fail "libtessera.so is not a link"
[ "$(readlink "$stage$libdir/libtessera.so.0")" = libtessera.so.0.1.0 ] ||
  fail "libtessera.so.0 does not point at libtessera.so.0.1.0"

# Runs the consumers against the tree rooted at $1 (holding usr/).
check_consumers() {
  local root=$1 label=$2 out
  local prefix=$root/usr
  local pcdir=$root$libdir/pkgconfig

  cmake -S "$src/examples" -B "$work/$label-cmake" -G Ninja \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/$label-cmake" -j "$jobs" >/dev/null
  out=$("$work/$label-cmake/tour")
  grep -q -- '128 -> 8F 80' <<<"$out" || fail "$label: find_package tour output"
  say "$label: examples built with find_package(tessera) and run"

  local flags
  flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs tessera)
  [ "$(PKG_CONFIG_PATH=$pcdir pkg-config --modversion tessera)" = 0.1.0 ] ||
    fail "$label: pkg-config version"
  # shellcheck disable=SC2086
  c++ -std=c++17 -Wall -Werror "$src/examples/tour.cc" $flags \
    -Wl,-rpath,"$root$libdir" -o "$work/$label-tour-pc"
  [ "$("$work/$label-tour-pc")" = "$out" ] ||
    fail "$label: pkg-config tour differs from the find_package one"
  say "$label: examples built with pkg-config and run"

  # shellcheck disable=SC2086
  cc -std=c11 -Wall -Wextra -Werror "$src/tests/install/c_consumer.c" $flags \
    -Wl,-rpath,"$root$libdir" -o "$work/$label-c"
  "$work/$label-c" >"$work/$label-c.out"
  diff -u "$src/tests/install/c_consumer.expected" "$work/$label-c.out" ||
    fail "$label: C11 consumer output"
  say "$label: C11 consumer built with cc -std=c11 and run"
}

check_consumers "$stage" install

# The packages hold exactly what the install laid down.
(cd "$build" && cpack -G "DEB;TGZ" >/dev/null)
deb=$(ls "$build"/tessera_*.deb)
tgz=$(ls "$build"/tessera-*.tar.gz)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort \
  >"$work/deb.txt"
diff -u "$work/installed.txt" "$work/deb.txt" || fail ".deb contents differ"
say "$(basename "$deb"): contents match the install"
tar -tzf "$tgz" | grep -v '/$' | sed 's|^\./|/|; s|^\([^/]\)|/\1|' | sort \
  >"$work/tgz.txt"
diff -u "$work/installed.txt" "$work/tgz.txt" || fail ".tar.gz contents differ"
say "$(basename "$tgz"): contents match the install"

mkdir "$work/deb-root"
dpkg-deb -x "$deb" "$work/deb-root"
check_consumers "$work/deb-root" deb
say "install and package checks passed"
