#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A release's files tried as users get them (scripts/release --check), a line a try: the sums;
# the .deb installed with apt-get in a fresh Debian 12, 13 and 14 root each (platforms/debian-root)
# and started on Qt's offscreen platform, where it must still run 10 s later; the installer
# installed and uninstalled under Wine (windows_installer_test.sh); the page's zip opened in
# Chromium, Firefox and WebKitGTK (web_test.py). Not part of CI: the roots alone take minutes.
# Usage: tests/release_test.sh RELEASE_FOLDER
set -euo pipefail
folder=$(realpath "${1:?usage: tests/release_test.sh RELEASE_FOLDER}")
cd "$(dirname "$0")/.."
scripts/deps chroot test-windows test-web >/dev/null
KAVREL_VERSION=$(sed -n '1s/^kavrel (\(.*\)).*/\1/p' "$folder/RELEASE-NOTES")
. packaging/names.env
work=$(mktemp -d /var/tmp/kavrel-release-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
# try WHAT COMMAND...: one line, what was tried, whether it went well and how long it took.
try() {
  local start=$SECONDS
  if "${@:2}" >"$work/log" 2>&1; then
    echo "ok: $1 ($((SECONDS - start)) s)"
  else
    echo "FAILED: $1 ($((SECONDS - start)) s): $(tail -n 3 "$work/log" | xargs)"
    status=1
  fi
}
debian() {
  platforms/debian-root make "$1" "$work/$1" &&
    platforms/debian-root run "$work/$1" --bind "$folder:/release" sh -ec "apt-get update
      DEBIAN_FRONTEND=noninteractive apt-get install -y /release/$KAVREL_DEB
      QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 timeout 10 kavrel && exit 1 || [ \$? -eq 124 ]"
}

try "the files against SHA256SUMS" sh -c "cd '$folder' && sha256sum --strict -c SHA256SUMS"
for release in bookworm trixie forky; do
  try "the .deb installed with apt-get and started on Debian $release" debian "$release"
done
try "the installer installed and uninstalled under Wine" tests/xvfb-run.sh \
  tests/windows_installer_test.sh "$KAVREL_VERSION" "$folder/$KAVREL_INSTALLER"
try "the page played in Chromium, Firefox and WebKitGTK" sh -c "unzip -q -d '$work' \
  '$folder/$KAVREL_WEB.zip' && tests/xvfb-run.sh tests/web_test.py '$work/$KAVREL_WEB'"
exit $status
