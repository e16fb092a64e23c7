# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced where a platform packs a build: its install laid out as one folder, and that folder
# zipped, every file dated SOURCE_DATE_EPOCH (the last commit's time unless given) with fixed
# modes, so that one commit always packs the same bytes.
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
