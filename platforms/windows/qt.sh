# SPDX-License-Identifier: GPL-3.0-or-later
# Qt for 64-bit Windows, with Debian's MinGW-w64 (platforms/qt-for windows): Core, Gui, Widgets and
# Test, the Windows and offscreen platforms, with the libraries Qt bundles. Debian's source lacks
# the wintab headers; FEATURE_opengl=OFF would leave dynamic GL on and break the Windows platform.
# Its variables are platforms/qt-for's, which sources it.
# shellcheck shell=bash disable=SC2034,SC2154
options+=(
  -DBUILD_SHARED_LIBS=ON -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
  # No link time in any library's headers or export table.
  "-DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp"
  "-DCMAKE_MODULE_LINKER_FLAGS=-Wl,--no-insert-timestamp"
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--no-insert-timestamp"
)
# Debian's packages give the full versions: the compiler calls itself only 12-posix.
packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev)
key_file=$here/windows/mingw-w64.cmake
unkeyed=("-DCMAKE_TOOLCHAIN_FILE=$key_file")
name=mingw-w64
prepare() { :; }
# Qt's words in Chinese where this Qt looks for them, as Debian's Qt has them: the tests built for
# Windows load them from there.
finish() {
  install -D -m 644 -t "$prefix/translations" /usr/share/qt6/translations/qtbase_zh_CN.qm
}
