#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Installs tessera into a scratch tree, packages it, and builds real consumers
# against both: the examples through find_package and through pkg-config, and
# a C11 program through the C headers. The packages are checked for their
# Debian shape and with lintian (when installed). As root, both packages are
# then installed with dpkg, the consumers are built against the system
# install, and the packages are removed again, leaving nothing behind.
#
# The build is configured as a user would configure it, with the default
# prefix: the packages must get the multiarch layout all the same. A release
# build made already (the release preset's, as CI makes it once for several
# checks) is used instead when TESSERA_RELEASE_BUILD names its directory.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
jobs=${TESSERA_JOBS:-$(nproc)}
runtime_pkg=libtessera0
dev_pkg=libtessera-dev
version=0.1.0
system_installed=0

check="install check"
# shellcheck source=tests/support/package_check.sh
. "$src/tests/support/package_check.sh"

# Whatever happens, the machine is left as it was found: packages this run
# installed are removed (purged, should a removal have left any state).
cleanup() {
  if ((system_installed)); then
    dpkg_waiting --purge "$dev_pkg" "$runtime_pkg" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${TESSERA_RELEASE_BUILD:-}" ]; then
  build=$TESSERA_RELEASE_BUILD
  grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" ||
    fail "$build is not a release build"
else
  build=$work/build
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTESSERA_BUILD_TESTS=OFF -DTESSERA_BUILD_EXAMPLES=OFF \
    -DTESSERA_BUILD_PYTHON=OFF -DTESSERA_BUILD_TOOLS=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" >/dev/null
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

multiarch=$(cc -print-multiarch)
libdir=/usr/lib/$multiarch
[ -n "$multiarch" ] || fail "the compiler names no multiarch tuple"

# What the install laid down, as absolute paths under the prefix.
sed "s|^$stage||" "$build/install_manifest.txt" | sort >"$work/installed.txt"
say "installed files:"
sed 's/^/     /' "$work/installed.txt"
for f in "$libdir/libtessera.so" "$libdir/libtessera.so.0" \
  "$libdir/libtessera.so.$version" "$libdir/pkgconfig/tessera.pc" \
  "$libdir/cmake/tessera/tesseraConfig.cmake" \
  "$libdir/cmake/tessera/tesseraConfigVersion.cmake" \
  "$libdir/libtessera.a" "$libdir/cmake/tessera/tessera-shared-targets.cmake" \
  "$libdir/cmake/tessera/tessera-static-targets.cmake" \
  /usr/include/tessera/vlong.h /usr/include/tessera/lookup3.h \
  /usr/include/tessera/fileset.h /usr/include/tessera/version.h \
  /usr/share/doc/tessera/LICENSE; do
  grep -qx -- "$f" "$work/installed.txt" || fail "$f is not installed"
done
[ -L "$stage$libdir/libtessera.so" ] || fail "libtessera.so is not a link"
[ "$(readlink "$stage$libdir/libtessera.so.0")" = "libtessera.so.$version" ] ||
  fail "libtessera.so.0 does not point at libtessera.so.$version"

# Runs the consumers against the tree rooted at $1 (holding usr/); with $1
# empty, against the system install, with no search paths given at all.
check_consumers() {
  local root=$1 label=$2 out
  local cmake_args=() rpath=() pc_env=()
  if [ -n "$root" ]; then
    cmake_args=(-DCMAKE_PREFIX_PATH="$root/usr")
    rpath=("-Wl,-rpath,$root$libdir")
    pc_env=(PKG_CONFIG_PATH="$root$libdir/pkgconfig")
  fi

  cmake -S "$src/examples" -B "$work/$label-cmake" -G Ninja \
    "${cmake_args[@]}" >/dev/null
  cmake --build "$work/$label-cmake" -j "$jobs" >/dev/null
  out=$("$work/$label-cmake/tour")
  grep -q -- '128 -> 8F 80' <<<"$out" || fail "$label: find_package tour output"
  # The other examples, built in the same consumer: each run on a fixture
  # whose output is known.
  "$work/$label-cmake/word_frequency" "$src/tests/install/words.txt" |
    diff -u "$src/tests/install/word_frequency.expected" - ||
    fail "$label: word_frequency output"
  out=$("$work/$label-cmake/vlong_file" "$work/$label-values.vlong") ||
    fail "$label: vlong_file"
  grep -qx '1003 values in [0-9]* bytes, read back equal' <<<"$out" ||
    fail "$label: vlong_file says '$out'"
  "$work/$label-cmake/hash_and_codec" |
    diff -u "$src/tests/install/hash_and_codec.expected" - ||
    fail "$label: hash_and_codec output"
  out=$("$work/$label-cmake/tour")
  say "$label: examples built with find_package(tessera) and run"

  local flags
  flags=$(env "${pc_env[@]}" pkg-config --cflags --libs tessera)
  [ "$(env "${pc_env[@]}" pkg-config --modversion tessera)" = "$version" ] ||
    fail "$label: pkg-config version"
  # shellcheck disable=SC2086
  c++ -std=c++17 -Wall -Werror "$src/examples/tour.cc" $flags "${rpath[@]}" \
    -o "$work/$label-tour-pc"
  [ "$("$work/$label-tour-pc")" = "$out" ] ||
    fail "$label: pkg-config tour differs from the find_package one"
  say "$label: examples built with pkg-config and run"

  # shellcheck disable=SC2086
  cc -std=c11 -Wall -Wextra -Werror "$src/tests/install/c_consumer.c" $flags \
    -o "$work/$label-c"
  # Built without a run-time path, it finds a private prefix through
  # LD_LIBRARY_PATH, as docs/packaging.md says.
  if [ -n "$root" ]; then
    LD_LIBRARY_PATH="$root$libdir" "$work/$label-c" >"$work/$label-c.out"
  else
    "$work/$label-c" >"$work/$label-c.out"
  fi
  diff -u "$src/tests/install/c_consumer.expected" "$work/$label-c.out" ||
    fail "$label: C11 consumer output"
  say "$label: C11 consumer built with cc -std=c11 and run"

  # The static library, through the CMake package's static component and
  # through pkg-config --static, in programs linked with -static.
  cmake -S "$src/tests/static" -B "$work/$label-static" -G Ninja \
    "${cmake_args[@]}" >/dev/null
  cmake --build "$work/$label-static" -j "$jobs" >/dev/null
  ctest --test-dir "$work/$label-static" --output-on-failure >/dev/null ||
    fail "$label: static consumer (find_package COMPONENTS static)"
  # shellcheck disable=SC2086
  c++ -std=c++17 -Wall -Werror -static "$src/tests/static/static_consumer.cc" \
    $(env "${pc_env[@]}" pkg-config --static --cflags --libs tessera) \
    -o "$work/$label-static-pc"
  "$work/$label-static-pc" >/dev/null || fail "$label: pkg-config static consumer"
  say "$label: static consumers built with find_package and pkg-config --static, linked -static and run"
}

check_consumers "$stage" install

# The README's two find_package lines pasted together ask for both kinds in
# one directory: the second is refused with one readable sentence.
both=$work/both-kinds
mkdir -p "$both"
cat >"$both/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(both_kinds LANGUAGES CXX)
find_package(tessera 0.1 CONFIG REQUIRED)
find_package(tessera 0.1 CONFIG REQUIRED COMPONENTS static)
CMAKE
if cmake -S "$both" -B "$both/build" -G Ninja -DCMAKE_PREFIX_PATH="$stage/usr" \
  >"$both.log" 2>&1; then
  fail "both kinds of library loaded in one directory"
fi
tr -s ' \n' ' ' <"$both.log" |
  grep -q "tessera::tessera is already loaded here as the SHARED_LIBRARY, not the static library" ||
  { cat "$both.log"; fail "the refusal of a second kind reads otherwise"; }
say "find_package of both kinds in one directory: refused in one sentence"

# The packages: the runtime one holds the shared object and its SONAME link,
# the dev one everything else that was installed; both add only their
# copyright, changelog and lintian overrides.
(cd "$build" && cpack -G "DEB;TGZ" >/dev/null)
deb_arch=$(dpkg-architecture -t "$multiarch" -qDEB_HOST_ARCH 2>/dev/null)
runtime_deb=$build/${runtime_pkg}_${version}_${deb_arch}.deb
dev_deb=$build/${dev_pkg}_${version}_${deb_arch}.deb
tgz=$(ls "$build"/tessera-*.tar.gz)
[ -f "$runtime_deb" ] || fail "no $(basename "$runtime_deb")"
[ -f "$dev_deb" ] || fail "no $(basename "$dev_deb")"

files_of() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort
}
files_of "$runtime_deb" >"$work/runtime.txt"
files_of "$dev_deb" >"$work/dev.txt"
printf '%s\n' "$libdir/libtessera.so.0" "$libdir/libtessera.so.$version" \
  >"$work/runtime-expected.txt"
# The licence file of a plain install; the packages carry it in copyright.
licence=/usr/share/doc/tessera/LICENSE
grep -vx "$licence" "$work/installed.txt" >"$work/installed-packaged.txt"
for pkg in runtime dev; do
  name=$runtime_pkg
  [ "$pkg" = dev ] && name=$dev_pkg
  grep -v '^/usr/share/\(doc\|lintian\)/' "$work/$pkg.txt" \
    >"$work/$pkg-lib.txt" || true
  printf '%s\n' "/usr/share/doc/$name/changelog.gz" \
    "/usr/share/doc/$name/copyright" "/usr/share/lintian/overrides/$name" |
    diff -u - <(grep '^/usr/share/\(doc\|lintian\)/' "$work/$pkg.txt") ||
    fail "$name: documentation files"
done
diff -u "$work/runtime-expected.txt" "$work/runtime-lib.txt" ||
  fail "$runtime_pkg holds more or less than the library"
comm -23 "$work/installed-packaged.txt" "$work/runtime-expected.txt" |
  diff -u - "$work/dev-lib.txt" || fail "$dev_pkg holds more or less than the rest"
say "$(basename "$runtime_deb") and $(basename "$dev_deb"): contents split as expected"

field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$runtime_deb" Section)" = libs ] || fail "$runtime_pkg section"
[ "$(field "$dev_deb" Section)" = libdevel ] || fail "$dev_pkg section"
for deb in "$runtime_deb" "$dev_deb"; do
  [ "$(field "$deb" Multi-Arch)" = same ] || fail "$deb: Multi-Arch"
done
[ "$(field "$dev_deb" Depends)" = "$runtime_pkg (= $version)" ] ||
  fail "$dev_pkg depends on '$(field "$dev_deb" Depends)'"
grep -q 'libc6' <<<"$(field "$runtime_deb" Depends)" ||
  fail "$runtime_pkg depends on '$(field "$runtime_deb" Depends)'"
control=$work/control
dpkg-deb -e "$runtime_deb" "$control"
[ "$(cat "$control/triggers")" = "activate-noawait ldconfig" ] ||
  fail "$runtime_pkg: no ldconfig trigger"
grep -qx "libtessera 0 $runtime_pkg (>= $version)" "$control/shlibs" ||
  fail "$runtime_pkg: shlibs"
head -1 "$control/symbols" | grep -qx "libtessera.so.0 $runtime_pkg #MINVER#" ||
  fail "$runtime_pkg: symbols header"
for deb in "$runtime_deb" "$dev_deb"; do
  rm -rf "$control" && dpkg-deb -e "$deb" "$control"
  for script in preinst postinst prerm postrm config conffiles; do
    [ ! -e "$control/$script" ] || fail "$(basename "$deb") has a $script"
  done
done
say "control files: sections, Multi-Arch, Depends, trigger, shlibs, symbols; no maintainer scripts"

# Installed-Size as dpkg-gencontrol counts it from the package's own files:
# each file in KiB rounded up, each directory and link 1.
for deb in "$runtime_deb" "$dev_deb"; do
  kib=$(dpkg-deb -c "$deb" | awk '
    $1 ~ /^[dl]/ { n += 1; next }
    { n += int(($3 + 1023) / 1024) }
    END { print n }')
  [ "$(field "$deb" Installed-Size)" = "$kib" ] ||
    fail "$(basename "$deb"): Installed-Size $(field "$deb" Installed-Size), its files $kib KiB"
done
say "Installed-Size: the KiB of each package's own files"

lintian_clean "$runtime_deb" "$dev_deb"

tar -tzf "$tgz" | grep -v '/$' | sed 's|^\./|/|; s|^\([^/]\)|/\1|' | sort \
  >"$work/tgz.txt"
diff -u "$work/installed.txt" "$work/tgz.txt" || fail ".tar.gz contents differ"
say "$(basename "$tgz"): contents match the install"

mkdir "$work/deb-root"
dpkg-deb -x "$runtime_deb" "$work/deb-root"
dpkg-deb -x "$dev_deb" "$work/deb-root"
check_consumers "$work/deb-root" deb

if [ "$(id -u)" -ne 0 ]; then
  say "skip the system install with dpkg: needs root (CI runs it as root)"
  say "install and package checks passed"
  exit 0
fi

# One system install at a time on this machine, and none over packages that
# were here before: removing those afterwards would alter the machine.
exec 9>/var/lock/tessera-install-check.lock
flock -w 600 9 || fail "another install check holds the lock"
for pkg in "$runtime_pkg" "$dev_pkg"; do
  if dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null |
    grep -q '^[^u]'; then
    fail "$pkg is already known to dpkg; remove it before this check"
  fi
done

system_installed=1
dpkg_waiting -i "$runtime_deb" "$dev_deb" || fail "dpkg -i"
for pkg in "$runtime_pkg" "$dev_pkg"; do
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg")" = "ii " ] ||
    fail "$pkg is not installed after dpkg -i"
done
# (On a merged /usr the cache names the /lib path.)
ldconfig -p | grep -Eq "libtessera\.so\.0 .*=> (/usr)?/lib/$multiarch/libtessera\.so\.0$" ||
  fail "the ldconfig trigger did not add libtessera.so.0 to the cache"
say "dpkg -i: both installed, libtessera.so.0 in the loader cache"
check_consumers "" system
# A program built against the packages gets its dependency from the symbols
# file, as a package of it would.
mkdir -p "$work/shlibdeps/debian"
touch "$work/shlibdeps/debian/control"
deps=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O "$work/system-c" 2>/dev/null)
grep -q "$runtime_pkg (>= $version)" <<<"$deps" ||
  fail "dpkg-shlibdeps of a consumer gives '$deps'"
say "dpkg-shlibdeps of the C consumer: ${deps#shlibs:Depends=}"

dpkg_waiting -r "$dev_pkg" "$runtime_pkg" || fail "dpkg -r"
system_installed=0
for pkg in "$runtime_pkg" "$dev_pkg"; do
  state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
  case $state in
  "" | "un ") ;;
  *) fail "$pkg is left in state '$state' after dpkg -r" ;;
  esac
done
while read -r f; do
  if [ -e "$f" ] || [ -L "$f" ]; then fail "$f is left after dpkg -r"; fi
done < <(cat "$work/runtime.txt" "$work/dev.txt")
for d in /usr/include/tessera "$libdir/cmake/tessera" \
  "/usr/share/doc/$runtime_pkg" "/usr/share/doc/$dev_pkg"; do
  [ ! -e "$d" ] || fail "$d is left after dpkg -r"
done
if ldconfig -p | grep -q 'libtessera\.so'; then
  fail "libtessera is still in the loader cache after dpkg -r"
fi
say "dpkg -r: no package state, no file and no cache entry left"
say "install and package checks passed"
