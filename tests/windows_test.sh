#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's tests under Wine, on the X server DISPLAY names (scripts/test-windows runs
# it on a private one): the project's tests built for Windows, each under Wine; the zip's folder
# and program, and the installer's manifest; the end-to-end test against the Windows program from
# the zip, unpacked into a folder whose path holds Chinese characters and spaces; the layout and
# the help box at Windows' display scales; the installer in a fresh Wine prefix.
# Usage: tests/windows_test.sh, with build/windows and build/default built.
set -euo pipefail
cd "$(dirname "$0")/.."
. build/windows/wine-run.env
export WINEPREFIX=$KAVREL_WINE_PREFIX
. platforms/windows/wine-settings
# A fresh prefix each run, made by the first test, and gone before the installer's own: each
# holds 700 MB of Wine's libraries.
fresh_prefix() {
  wineserver -k 2>/dev/null || true
  wineserver -w
  rm -rf "$WINEPREFIX"
}
fresh_prefix
ctest --preset windows

. build/windows/names.env
zip=build/windows/$KAVREL_ZIP
setup=build/windows/$KAVREL_INSTALLER
tests/windows_package_test.py "$KAVREL_VERSION" "$zip" "$setup"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
folder="$unpacked/练习 Kavrel 程序"
mkdir -p "$folder"
(cd "$folder" && unzip -q "$OLDPWD/$zip")
# Wine keeps the host's QT_* variables from the program, which so sees only what the zip holds.
export KAVREL_E2E_PROGRAM="wine \"$folder/Kavrel/Kavrel.exe\""
build/default/tests/e2e_test

# At 100, 125, 150 and 175 % (Wine's LogPixels): every control where the layout puts it and
# every caption inside its control, on Qt's Windows platform, and the zip's own program with its
# help box read off the screen.
scale() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
  wineserver -k 2>/dev/null || true
  wineserver -w
}
for dpi in 96 120 144 168; do
  scale "$dpi"
  QT_QPA_PLATFORM=windows platforms/windows/wine-run build/windows/wine-run.env \
    build/windows/window_test.exe everyControlStandsWhereTheLayoutPutsItAndTheWindowKeepsItsSize \
    everyCaptionFitsItsControl
  KAVREL_E2E_DPI=$dpi build/default/tests/e2e_test theWindowAndItsHelpBoxAtTheDisplayScale
done
fresh_prefix

tests/windows_installer_test.sh "$KAVREL_VERSION" "$setup"
