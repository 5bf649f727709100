# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Copyright 2026 The tessera Authors.

# What the checks of the installed and packaged files share, sourced by
# them after they set `check`, the name their failures are reported under.

say() { printf -- '-- %s\n' "$*"; }
fail() { printf '%s failed: %s\n' "$check" "$*" >&2; exit 1; }

# dpkg refuses to run while another dpkg or apt holds its lock; wait for it.
dpkg_waiting() {
  local out
  for _ in $(seq 300); do
    if out=$(dpkg "$@" 2>&1); then return 0; fi
    grep -qi 'lock' <<<"$out" || break
    sleep 1
  done
  printf '%s\n' "$out" >&2
  return 1
}

# lintian on the given packages, every tag a failure but those the packages'
# overrides comment on; skipped where lintian is not installed.
lintian_clean() {
  if command -v lintian >/dev/null; then
    lintian -I --pedantic --fail-on error,warning,info,pedantic "$@" \
      2>/dev/null || fail "lintian reports the above"
    say "lintian: no tags beyond the commented overrides"
  else
    say "skip lintian: not installed (Debian package lintian)"
  fi
}
