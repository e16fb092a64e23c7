#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program where no window can be opened (no display, or none named that answers): one line
# on standard error and status 1, not Qt's abort or a crash; a platform that fails where
# there is a display is named, and Qt's words follow. A list of Qt platforms still opens it,
# and what Qt says on the way still gets out.
# Usage: no_display_test.sh PROGRAM
set -uo pipefail
program=$1
headless=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANG -u LC_ALL)
# No Wayland display is in this runtime folder.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

# Fails unless the program, started with the settings given, says why in one line and exits 1.
refused() {
  local why=$1
  shift
  local errors status
  errors=$("${headless[@]}" XDG_RUNTIME_DIR="$runtime" "$@" "$program" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] && [ "$errors" = "kavrel: cannot open the window: $why" ] ||
    { printf '%s: exit status %s, standard error:\n%s\n' "${*:-nothing}" "$status" "$errors"
      exit 1; }
}

# Whatever the locale: before its platform starts, Qt warns of one that is not UTF-8 (none, as in
# a fresh root shell; C; one that is not installed).
for locale in LANG=C.UTF-8 '' LANG=C LANG=xx_YY.UTF-8 LC_ALL=C; do
  refused "no display (set DISPLAY or WAYLAND_DISPLAY, or run it in a desktop session)" \
    ${locale:+"$locale"}
done

# Displays named that nobody serves, said before Qt loads a platform plugin (deepin's, which also
# answers to "xcb", crashes on an X display that is not there), whoever chose X, and also where
# Qt would try X after Wayland.
unserved=99
while [ -e "/tmp/.X11-unix/X$unserved" ] || [ -e "/tmp/.X$unserved-lock" ]; do
  unserved=$((unserved + 1))
done
x="the X display \":$unserved\""
for platform in '' xcb 'dxcb;xcb'; do
  refused "$x does not answer (check DISPLAY, or run it in a desktop session)" \
    DISPLAY=":$unserved" ${platform:+QT_QPA_PLATFORM="$platform"}
done
both="neither $x nor the Wayland display \"wayland-0\" answers"
both+=" (check DISPLAY and WAYLAND_DISPLAY, or run it in a desktop session)"
refused "$both" DISPLAY=":$unserved" XDG_SESSION_TYPE=wayland
refused "$both" DISPLAY=":$unserved" QT_QPA_PLATFORM='wayland;xcb'

# A platform mistyped where there is a display: named, then Qt's words with the platforms there are.
errors=$("${headless[@]}" DISPLAY=:0 QT_QPA_PLATFORM=wayalnd "$program" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] && [ "$(head -n 1 <<<"$errors")" = \
  "kavrel: cannot open the window: Qt's platform \"wayalnd\" did not start" ] &&
  grep -q 'Available platform plugins are: .*offscreen' <<<"$errors" ||
  { printf 'a mistyped platform: exit status %s\n%s\n' "$status" "$errors"; exit 1; }

# The first platform on the list is missing: Qt warns and opens the window offscreen, where it
# stays until the time is up (124). Nothing is said after the warning (a runtime folder is given,
# Qt's default category is silenced), so it gets out only if held messages are let go as the
# platform comes up.
errors=$("${headless[@]}" QT_QPA_PLATFORM='missing;offscreen' XDG_RUNTIME_DIR="$runtime" \
  QT_LOGGING_RULES='default.warning=false' timeout 5 "$program" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 124 ] || { printf 'offscreen: exit status %s\n%s\n' "$status" "$errors"; exit 1; }
grep -qF 'Could not find the Qt platform plugin "missing"' <<<"$errors" ||
  { printf "offscreen: Qt's warning is missing from\n%s\n" "$errors"; exit 1; }
echo "without a display or with one unserved: one line and status 1; a mistyped platform named;" \
  "offscreen: open"
