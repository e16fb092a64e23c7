# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced where a platform makes its files: a build's install as one folder, zipped with every file
# dated SOURCE_DATE_EPOCH (the last commit's time unless given) and fixed modes; what made them.
# shellcheck shell=bash
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "${BASH_SOURCE[0]%/*}" log -1 --format=%ct)}
export SOURCE_DATE_EPOCH

# install_folder BUILD FOLDER [OPTION...]: what `cmake --install` lays down, alone in FOLDER.
install_folder() {
  rm -rf "$2"
  cmake --install "$1" --prefix "$2" "${@:3}" >/dev/null
}

# zip_folder FOLDER ZIP: FOLDER dated, its modes fixed, and zipped as one folder in one order.
zip_folder() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  rm -f "$2"
  (cd "$(dirname "$1")" && find "$(basename "$1")" | LC_ALL=C sort |
    TZ=UTC zip -X -D -9 -q "$2" -@)
}

# record FOLDER PLATFORM PACKAGE...: what PLATFORM's files in FOLDER were made with, for the
# release's BUILDINFO: this Debian release and the versions of the packages named (patterns).
record() {
  { echo "$2: built on Debian $(cat /etc/debian_version)"
    dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Version}\n' "${@:3}" |
      awk '$1 == "ii" { print "  " $2, $3 }'
  } >"$1/.buildinfo-$2"
}
