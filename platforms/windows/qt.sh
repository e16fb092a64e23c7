# SPDX-License-Identifier: GPL-3.0-or-later
# Qt for 64-bit Windows, with Debian's MinGW-w64 (platforms/qt-for windows): only what Kavrel
# and its tests use, Core, Gui, Widgets and Test, the Windows platform and the offscreen one,
# with the libraries Qt bundles. Debian's source lacks the tablet (wintab) headers; OpenGL goes
# through INPUT_opengl, since FEATURE_opengl=OFF leaves dynamic GL on and breaks the Windows
# platform.
# Its variables are platforms/qt-for's, which sources it.
# shellcheck shell=bash disable=SC2034,SC2154
options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no
  -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
  # No link time in any library's headers or export table.
  "-DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp"
  "-DCMAKE_MODULE_LINKER_FLAGS=-Wl,--no-insert-timestamp"
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--no-insert-timestamp"
  -DQT_AVOID_CMAKE_ARCHIVING_API=ON -DFEATURE_zstd=OFF
)
# Debian's packages give the full versions: the compiler calls itself only 12-posix.
packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev)
key_file=$here/windows/mingw-w64.cmake
unkeyed=("-DCMAKE_TOOLCHAIN_FILE=$key_file")
name=mingw-w64
prepare() { :; }
# Qt's words in Chinese where this Qt looks for them, as Debian's Qt has them: the tests built for
# Windows load them from there.
finish() {
  install -D -m 644 -t "$prefix/translations" /usr/share/qt6/translations/qtbase_zh_CN.qm
}
