#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# platforms/windows/wine-run with Wine stubbed: where wineboot fails, as on a full disk, no test
# runs in the half-made prefix, nothing of it is left, and wineboot's words are shown; the next
# run makes the prefix, and the one after runs in it without making it again.
# Usage: tests/wine_run_test.sh
set -euo pipefail
wine_run=$(realpath "$(dirname "$0")/../platforms/windows/wine-run")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir bin
cat >bin/wineboot <<'STUB'
#!/bin/sh
echo made >>boots
mkdir -p "$WINEPREFIX/drive_c"
[ -e works ] || { echo "could not save registry branch to system.reg : No space left on device"; exit 53; }
STUB
printf '#!/bin/sh\n' >bin/wineserver
printf '#!/bin/sh\necho "ran $*"\n' >bin/wine
chmod +x bin/*
printf 'KAVREL_WINE_LIBRARIES=/lib\nKAVREL_WINE_FONTS=/fonts\nKAVREL_WINE_PREFIX=%s/prefix\n' \
  "$work" >wine-run.env
export PATH=$work/bin:$PATH
unset WINEPREFIX
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

out=$("$wine_run" wine-run.env test.exe 2>&1) && fail "a test ran with no prefix made: $out"
grep -q "No space left on device" <<<"$out" || fail "wineboot's words were not shown: $out"
! grep -q "ran test.exe" <<<"$out" || fail "a test ran in a half-made prefix: $out"
[ ! -e prefix ] && [ ! -e prefix.new ] || fail "a half-made prefix was left: $(ls)"
touch works
for run in 1 2; do
  out=$("$wine_run" wine-run.env test.exe "$run" 2>&1) || fail "run $run: $out"
  [ "$out" = "ran test.exe $run" ] || fail "run $run said: $out"
done
[ "$(wc -l <boots)" = 2 ] || fail "wineboot ran $(wc -l <boots) times for one failed and one made prefix"
echo "no test in a half-made prefix; a whole one made once"
