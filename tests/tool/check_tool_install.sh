#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# The tessera command as users get it: installed by `cmake --install` into a
# scratch tree and run from there through the command's test suite, its
# manual page and bash completion checked; then its Debian package,
# tessera-tools, checked for its contents, control fields, hardening,
# stripping and with lintian, and as root installed with dpkg beside
# libtessera0, run, and removed again, leaving nothing behind.
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
jobs=${TESSERA_JOBS:-4}
version=0.1.0
tools_pkg=tessera-tools
runtime_pkg=libtessera0
system_installed=0

check="tool install check"
# shellcheck source=tests/support/package_check.sh
. "$src/tests/support/package_check.sh"

cleanup() {
  if ((system_installed)); then
    dpkg_waiting --purge "$tools_pkg" "$runtime_pkg" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

build=$work/build
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTESSERA_BUILD_TESTS=OFF -DTESSERA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
multiarch=$(cc -print-multiarch)
libdir=/usr/lib/$multiarch

tool_files=(/usr/bin/tessera /usr/share/man/man1/tessera.1.gz
  /usr/share/bash-completion/completions/tessera)
for f in "${tool_files[@]}"; do
  [ -f "$stage$f" ] || fail "$f is not installed"
done
say "installed: ${tool_files[*]}"

# The suite against the installed program, with the library's own values
# from an oracle built against the installed headers and library.
c++ -std=c++17 -O2 -Wall -Werror "$src/tests/tool/oracle.cc" \
  -I"$stage/usr/include" -L"$stage$libdir" -ltessera -o "$work/oracle"
suites=(CommandTest)
if command -v tmux >/dev/null; then
  suites+=(TerminalTest)
else
  say "skip the terminal tests: tmux is not installed (Debian package tmux)"
fi
for suite in "${suites[@]}"; do
  LD_LIBRARY_PATH="$stage$libdir" TESSERA_TOOL="$stage/usr/bin/tessera" \
    TESSERA_TOOL_ORACLE="$work/oracle" \
    python3 "$src/tests/tool/test_tool.py" "$suite" ||
    fail "the installed tessera fails $suite"
done
say "installed tessera passes ${suites[*]}"

warnings=$(MANWIDTH=80 man --warnings -l "$stage/usr/share/man/man1/tessera.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "tessera(1) renders with warnings: $warnings"
man -l "$stage/usr/share/man/man1/tessera.1.gz" 2>/dev/null | grep -q 'hashlittle2' ||
  fail "tessera(1) does not render"
say "tessera(1) renders without warnings"

complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
    _tessera; printf "%s\n" "${COMPREPLY[@]}"' _ \
    "$stage/usr/share/bash-completion/completions/tessera" "$@"
}
[ "$(complete_words tessera ha)" = hash ] || fail "completion of 'tessera ha'"
[ "$(complete_words tessera hash -a hashl | tr '\n' ' ')" = "hashlittle hashlittle2 " ] ||
  fail "completion of 'tessera hash -a hashl'"
[ "$(complete_words tessera vlong d | tr '\n' ' ')" = "decode dump " ] ||
  fail "completion of 'tessera vlong d'"
say "bash completion: commands, algorithms and vlong actions"

(cd "$build" && cpack -G DEB >/dev/null)
deb_arch=$(dpkg-architecture -t "$multiarch" -qDEB_HOST_ARCH 2>/dev/null)
tools_deb=$build/${tools_pkg}_${version}_${deb_arch}.deb
runtime_deb=$build/${runtime_pkg}_${version}_${deb_arch}.deb
[ -f "$tools_deb" ] || fail "no $(basename "$tools_deb")"
dpkg-deb -c "$tools_deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' |
  sort >"$work/tools.txt"
printf '%s\n' "${tool_files[@]}" "/usr/share/doc/$tools_pkg/changelog.gz" \
  "/usr/share/doc/$tools_pkg/copyright" \
  "/usr/share/lintian/overrides/$tools_pkg" | sort |
  diff -u - "$work/tools.txt" || fail "$tools_pkg holds more or less"
field() { dpkg-deb -f "$tools_deb" "$1"; }
[ "$(field Section)" = utils ] || fail "section $(field Section)"
[ "$(field Multi-Arch)" = foreign ] || fail "Multi-Arch $(field Multi-Arch)"
depends=$(field Depends)
[[ $depends == "$runtime_pkg (= $version), "*libc6* ]] ||
  fail "$tools_pkg depends on '$depends'"
dpkg-deb -x "$tools_deb" "$work/deb-root"
# The hardening is read from the program before it is stripped (the resolver
# check needs its symbol table); packaging checks the staged copy the same.
python3 "$src/tests/hardening/check_hardening.py" "$build/tools/tessera" ||
  fail "tessera is not hardened"
file "$work/deb-root/usr/bin/tessera" | grep -q 'pie executable.*, stripped' ||
  fail "the packaged tessera is not a stripped PIE: $(file "$work/deb-root/usr/bin/tessera")"
say "$(basename "$tools_deb"): contents, Section, Multi-Arch, Depends: $depends; hardened, stripped"
lintian_clean "$tools_deb"

if [ "$(id -u)" -ne 0 ]; then
  say "skip the system install with dpkg: needs root"
  say "tool install and package checks passed"
  exit 0
fi
exec 9>/var/lock/tessera-install-check.lock
flock -w 600 9 || fail "another install check holds the lock"
for pkg in "$runtime_pkg" "$tools_pkg"; do
  if dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null | grep -q '^[^u]'; then
    fail "$pkg is already known to dpkg; remove it before this check"
  fi
done
system_installed=1
dpkg_waiting -i "$runtime_deb" "$tools_deb" || fail "dpkg -i"
[ "$(printf abc | /usr/bin/tessera hash)" = "0e397631  -" ] ||
  fail "the system's tessera hashes abc wrongly"
/usr/bin/tessera --version | grep -q "libtessera $version" || fail "--version"
say "dpkg -i: /usr/bin/tessera runs"
dpkg_waiting -r "$tools_pkg" "$runtime_pkg" || fail "dpkg -r"
system_installed=0
while read -r f; do
  if [ -e "$f" ]; then fail "$f is left after dpkg -r"; fi
done <"$work/tools.txt"
say "dpkg -r: nothing left"
say "tool install and package checks passed"
