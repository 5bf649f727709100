#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# A newcomer's first steps, on a machine that holds nothing else: a minimal
# Debian 12 tree (debootstrap --variant=minbase) gets exactly the packages
# the README's quick start names, a fresh clone of the last commit runs the
# README's two quick-start commands, then the packages that its "Install and
# use" section names are added and the Debian packages are built. Any step
# that fails fails the check. The package lists are read from README.md, so
# the page and this check cannot drift apart.
#
# Needs root (debootstrap, chroot) and debootstrap; the Debian mirror is the
# one this machine's apt uses, unless TESSERA_FRESH_MIRROR names another.
# TESSERA_FRESH_TIMEOUT bounds the whole check (seconds, default 3600).
set -euo pipefail

src=$(cd "$(dirname "$0")/../.." && pwd)
suite=bookworm
limit=${TESSERA_FRESH_TIMEOUT:-3600}
jobs=${TESSERA_JOBS:-4}

say() { printf -- '-- %s\n' "$*"; }
fail() { printf 'fresh-machine check failed: %s\n' "$*" >&2; exit 1; }

[[ $(id -u) -eq 0 ]] || fail "needs root (debootstrap and chroot)"
command -v debootstrap >/dev/null ||
  fail "debootstrap is not installed (apt-get install debootstrap)"

# The apt-get line of a README section: the first line of a shell block in
# the section whose heading is given that runs apt-get install, without
# sudo. Its packages are what a reader installs.
readme_packages() {
  awk -v section="$1" '
    /^## / { here = ($0 == "## " section) }
    here && /^(sudo )?apt-get install / {
      sub(/^(sudo )?apt-get install /, "")
      print
      exit
    }' "$src/README.md"
}
quick_start=$(readme_packages "Quick start")
packaging=$(readme_packages "Install and use")
[[ -n $quick_start ]] || fail "README.md's quick start names no apt-get install line"
[[ -n $packaging ]] || fail "README.md's install section names no apt-get install line"

# The mirror: this machine's own Debian archive (deb822 or one-line form).
mirror=${TESSERA_FRESH_MIRROR:-}
if [[ -z $mirror ]]; then
  mirror=$({ cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list \
    2>/dev/null || true; } | awk '/^URIs:/ && $2 ~ /\/debian\/?$/ { print $2; exit }
    /^deb / && $0 ~ / bookworm / { for (i = 2; i <= NF; ++i)
      if ($i ~ /^https?:.*\/debian\/?$/) { print $i; exit } }')
fi
[[ -n $mirror ]] || mirror=http://deb.debian.org/debian

root=$(mktemp -d /tmp/tessera-fresh.XXXXXX)
mounted=()
cleanup() {
  local m
  for ((i = ${#mounted[@]} - 1; i >= 0; --i)); do
    m=${mounted[i]}
    umount -l "$m" 2>/dev/null || true
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

say "quick-start packages: $quick_start"
say "packaging packages: $packaging"
# Every step below shares the one time bound.
start=$SECONDS
say "debootstrap --variant=minbase $suite from $mirror"
timeout "$limit" debootstrap --variant=minbase "$suite" "$root/tree" \
  "$mirror" >"$root/debootstrap.log" 2>&1 ||
  { tail -n 30 "$root/debootstrap.log" >&2; fail "debootstrap"; }
tree=$root/tree

mount -t proc proc "$tree/proc"
mounted+=("$tree/proc")
mount --bind /dev "$tree/dev"
mounted+=("$tree/dev")
mount --bind /dev/pts "$tree/dev/pts"
mounted+=("$tree/dev/pts")
cp /etc/resolv.conf "$tree/etc/resolv.conf"

# Runs a command in the tree as a newcomer's shell would, in the clone.
in_tree() {
  local left=$((limit - (SECONDS - start)))
  ((left > 0)) || fail "out of time (${limit}s)"
  timeout "$left" chroot "$tree" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
    bash -euo pipefail -c "cd /root/tessera 2>/dev/null || true; $*"
}

say "apt-get install $quick_start"
# shellcheck disable=SC2086 # the README's words are the package names
in_tree "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends $quick_start >/dev/null" ||
  fail "apt-get install $quick_start"

# A fresh clone of the committed tree, as a reader gets it.
git clone -q --no-hardlinks "$src" "$tree/root/tessera"

say "cmake --workflow --preset tour"
in_tree "cmake --workflow --preset tour" || fail "the tour"
say "cmake --workflow --preset dev"
in_tree "cmake --workflow --preset dev" || fail "the dev workflow"

# Without the packaging tools, cpack names the package that brings each one
# it misses, first Python's, then dpkg-shlibdeps'.
release_packages="cmake --preset release >/dev/null && cmake --build \
  --preset release >/dev/null && cd build/release && cpack -G DEB"
expect_refusal() {
  local out
  if out=$(in_tree "$release_packages" 2>&1); then
    fail "the packages were made without $1"
  fi
  grep -q "apt-get install $1" <<<"$out" ||
    { printf '%s\n' "$out" >&2; fail "cpack without $1 does not name it"; }
  say "without $1, cpack stops and names it"
}
expect_refusal python3
in_tree "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  --no-install-recommends python3 >/dev/null"
expect_refusal dpkg-dev

say "apt-get install $packaging"
in_tree "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  --no-install-recommends $packaging >/dev/null" ||
  fail "apt-get install $packaging"
say "the Debian packages of the release build"
in_tree "$release_packages && ls ./*.deb" || fail "the package build"
say "fresh machine: README to packages in $((SECONDS - start)) s"
