#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/release, in a clone of this commit, refuses with one line naming the cause, before it
# builds or installs anything, where the clone has changes, HEAD is not the tag vVERSION, or the
# changelog's latest entry is another version; at the tag, or untagged with --snapshot, it goes on
# (to scripts/deps, stubbed here). On another machine it refuses that first, whatever else holds.
# Usage: tests/release_refusal_test.sh VERSION
set -euo pipefail
version=${1:?usage: release_refusal_test.sh VERSION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$(dirname "$0")/.." "$work/kavrel"
cd "$work/kavrel"
git config user.email test@example.invalid && git config user.name test
printf '#!/bin/sh\necho "went on"\nexit 3\n' >scripts/deps
git commit -qam "deps stubbed"
status=0
# expect STATUS OUTPUT ARGUMENT...: scripts/release ARGUMENT... ends so, having made no build/.
expect() {
  local out code=0
  out=$(scripts/release "${@:3}" 2>&1) || code=$?
  if [ "$code $out" != "$1 $2" ] || [ -e build ]; then
    echo "FAIL: scripts/release $*: status $code, said: $out"; status=1
  fi
}
. /etc/os-release
# Debian's testing release names no VERSION_ID.
if [ "${VERSION_ID:-}" != 12 ]; then
  expect 1 "scripts/release: this is $PRETTY_NAME: the .deb is built on Debian 12" --snapshot
  exit "$status"
fi
expect 1 "scripts/release: HEAD is not the tag v$version (--snapshot: untagged)"
expect 3 "went on" --snapshot
git tag "v$version"
expect 3 "went on"
echo change >>README.md
expect 1 "scripts/release: the clone has changes"
git checkout -q README.md
sed -i "1s/($version)/(0.0.1)/" packaging/changelog
git commit -qam "another version logged" && git tag -f "v$version" >/dev/null
expect 1 "scripts/release: the changelog's latest entry is 0.0.1, the project's version $version"
expect 1 "scripts/release: usage: scripts/release [--snapshot | --check DIR]" --bogus
exit $status
