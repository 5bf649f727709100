#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# Adds this checkout to a parent project (parent/) with add_subdirectory and
# with FetchContent (from the checkout itself, no network), and compares
# each with the same parent without tessera: the parent's cache holds the
# same variables with the same values (so tessera enabled no language and
# set no cache variable of the parent's, CMAKE_INSTALL_LIBDIR among them),
# its `cmake --install` lays down its own program only, and its `cpack`
# makes its own two packages with its own files only. Then the parent asks
# for tessera's install (TESSERA_INSTALL=ON) and gets it in its own layout.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
parent=$src/tests/subproject/parent
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${TESSERA_JOBS:-$(nproc)}

say() { printf -- '-- %s\n' "$*"; }
fail() { printf 'subproject check failed: %s\n' "$*" >&2; exit 1; }

# The cache entries a user or a parent sets or sees (those of CMake's own
# INTERNAL and STATIC types aside), with the build directory written as
# BUILD; left out are the parent's own choice of mode and the entries that
# FetchContent keeps for each dependency it declares.
cache_of() {
  grep -E '^[A-Za-z_][^:#]*:(BOOL|STRING|PATH|FILEPATH|UNINITIALIZED)=' \
    "$1/CMakeCache.txt" |
    grep -v -e '^PARENT_ADDS_TESSERA:' -e '^FETCHCONTENT_.*_TESSERA:' |
    sed "s|$1|BUILD|g" | sort
}
files_under() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }

# parent_build MODE NAME [cmake args]: configures, builds, installs and runs.
parent_build() {
  local mode=$1 name=$2
  shift 2
  local build=$work/$name/build
  cmake -S "$parent" -B "$build" -G Ninja -DPARENT_ADDS_TESSERA="$mode" \
    -DPARENT_TESSERA_SOURCE_DIR="$src" "$@" >"$work/$name.configure.log" 2>&1 ||
    { cat "$work/$name.configure.log"; fail "$name: configure"; }
  ! grep -q "CMake Warning" "$work/$name.configure.log" ||
    { cat "$work/$name.configure.log"; fail "$name: warnings"; }
  cmake --build "$build" -j "$jobs" >/dev/null
  cmake --install "$build" --prefix "$work/$name/prefix" >/dev/null
  [ "$("$work/$name/prefix/bin/parent_tool")" = b5f4889c ] ||
    fail "$name: the installed program"
  cache_of "$build" >"$work/$name.cache"
  files_under "$work/$name/prefix" >"$work/$name.installed"
}

parent_build none alone
(cd "$work/alone/build" && cpack >/dev/null)
for mode in add_subdirectory FetchContent; do
  parent_build "$mode" "$mode"
  diff -u "$work/alone.cache" "$work/$mode.cache" ||
    fail "$mode: the parent's cache differs from the one without tessera"
  diff -u "$work/alone.installed" "$work/$mode.installed" ||
    fail "$mode: the parent's install differs from the one without tessera"
  build=$work/$mode/build
  (cd "$build" && cpack >/dev/null)
  packages=$(cd "$build" && ls ./*.deb ./*.tar.gz)
  [ "$packages" = "$(cd "$work/alone/build" && ls ./*.deb ./*.tar.gz)" ] ||
    fail "$mode: cpack made $packages"
  dpkg-deb -c "$build/parent-3.1.4-Linux.deb" | awk '$1 !~ /^d/ {print $6}' \
    >"$work/$mode.deb.txt"
  [ "$(cat "$work/$mode.deb.txt")" = "./usr/bin/parent_tool" ] ||
    fail "$mode: the parent's .deb holds $(cat "$work/$mode.deb.txt")"
  tar -tzf "$build/parent-3.1.4-Linux.tar.gz" | grep -v '/$' \
    >"$work/$mode.tgz.txt"
  [ "$(cat "$work/$mode.tgz.txt")" = "parent-3.1.4-Linux/bin/parent_tool" ] ||
    fail "$mode: the parent's .tar.gz holds $(cat "$work/$mode.tgz.txt")"
  say "$mode: the parent's cache, install and packages ($(echo $packages)) are its own"
done

# Asked for, tessera installs under the parent's libdir (lib), not the
# multiarch one that tessera picks at top level.
parent_build add_subdirectory asked -DTESSERA_INSTALL=ON
diff "$work/alone.cache" "$work/asked.cache" | grep '^[<>]' >"$work/asked.diff" || true
[ "$(cat "$work/asked.diff")" = "> TESSERA_INSTALL:UNINITIALIZED=ON" ] ||
  fail "asked: the cache differs by $(cat "$work/asked.diff")"
for f in include/tessera/vlong.h include/tessera/version.h lib/libtessera.a \
  lib/cmake/tessera/tesseraConfig.cmake lib/pkgconfig/tessera.pc \
  share/doc/tessera/LICENSE; do
  grep -qx "$f" "$work/asked.installed" || fail "asked: $f is not installed"
done
say "TESSERA_INSTALL=ON: tessera installed in the parent's layout"
# Shared and not installed, the parent's installed program would not find
# libtessera.so.0: configuring says so, and installing tessera quiets it.
for install in OFF ON; do
  log=$work/shared-install-$install.log
  cmake -S "$parent" -B "$work/shared-$install" -G Ninja \
    -DPARENT_ADDS_TESSERA=add_subdirectory -DPARENT_TESSERA_SOURCE_DIR="$src" \
    -DBUILD_SHARED_LIBS=ON -DTESSERA_INSTALL=$install >"$log" 2>&1 ||
    { cat "$log"; fail "shared, TESSERA_INSTALL=$install: configure"; }
  warned=0
  tr -s ' \n' ' ' <"$log" | grep -q "CMake Warning.*not find libtessera.so.0.*TESSERA_INSTALL=ON" &&
    warned=1
  if [ "$install" = OFF ] && ((!warned)); then
    cat "$log"; fail "shared and not installed: no warning"
  elif [ "$install" = ON ] && grep -q "CMake Warning" "$log"; then
    cat "$log"; fail "shared and installed: a warning"
  fi
done
say "a shared subproject not installed is warned of; installed, it is not"
# The FetchContent example, from this checkout: static, so its installed
# program runs with nothing of tessera's installed.
example=$work/fetch-example
cmake -S "$src/examples/fetch_content" -B "$example/build" -G Ninja \
  -DFETCHCONTENT_SOURCE_DIR_TESSERA="$src" >"$example.log" 2>&1 ||
  { cat "$example.log"; fail "fetch_content example: configure"; }
cmake --build "$example/build" -j "$jobs" >/dev/null
cmake --install "$example/build" --prefix "$example/prefix" >/dev/null
[ "$(ls "$example/prefix")" = bin ] ||
  fail "fetch_content example: installed $(ls "$example/prefix")"
out=$("$example/prefix/bin/split_fields" "abcd,;b")
[ "$(cut -c10- <<<"$out" | tr '\n' ' ')" = "abcd - b " ] ||
  fail "fetch_content example: fields '$out'"
[ "$(head -1 <<<"$out")" = "b5f4889c abcd" ] ||
  fail "fetch_content example: hash of abcd '$out'"
say "examples/fetch_content: built with FetchContent, installed alone and run"
say "subproject checks passed"
