# SPDX-License-Identifier: GPL-3.0-or-later
# Qt for WebAssembly, with Debian's emscripten (platforms/qt-for web): static, as Qt builds for the
# browser, Core, Gui and Widgets, without threads (they need a page served cross-origin isolated).
# Its variables are platforms/qt-for's, which sources it.
# shellcheck shell=bash disable=SC2034,SC2154
emscripten=/usr/share/emscripten
options+=(
  -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten -DBUILD_SHARED_LIBS=OFF
  "-DCMAKE_TOOLCHAIN_FILE=$emscripten/cmake/Modules/Platform/Emscripten.cmake"
  -DFEATURE_thread=OFF -DFEATURE_testlib=OFF
  # For size (-Oz): the page is downloaded before it runs, and the window asks little of the
  # processor. Not at link time: Debian's wasm-ld 19 then drops virtual functions Qt calls.
  -DFEATURE_optimize_size=ON
)
# Off, what the window does not use, which a static program would carry wherever Qt reaches it
# (Fusion draws every control). Accessibility: the page has its own copy of the window for screen
# readers. Hardening: a stop in a page the browser's sandbox holds anyway, for 31 KB. On, unasked:
# style_windows (Qt 6.8 needs it), what the platform plugin uses unguarded (opengl, clipboard,
# regularexpression, draganddrop, imageformat_xpm and _png, im, library, tabletevent), settings
# (Qt reads a qt.conf where there is one), checkbox (the help box), raster_64bit (text onto the
# canvas's RGBA8888 image).
for feature in \
  accessibility mimetype imageformatplugin imageformat_bmp imageformat_ppm imageformat_xbm movie \
  picture pdf raster_fp texthtmlparser cssparser textmarkdownreader textmarkdownwriter \
  textodfwriter desktopservices systemtrayicon sessionmanager whatsthis undocommand \
  standarditemmodel filesystemmodel validator proxymodel stringlistmodel process sharedmemory \
  systemsemaphore commandlineparser xmlstream filesystemwatcher jalalicalendar hijricalendar \
  datetimeparser gestures style_stylesheet abstractslider itemviews textedit dockwidget toolbar \
  statusbar tabbar stackedwidget splitter sizegrip rubberband splashscreen progressbar lcdnumber \
  commandlinkbutton keysequenceedit buttongroup formlayout wizard effects statustip tooltip \
  trivial_auto_var_init_pattern libcpp_hardening; do
  options+=("-DFEATURE_$feature=OFF")
done
packages+=(emscripten clang-19 lld-19 binaryen nodejs)
key_file=
emversion=$(cat "$emscripten/emscripten-version.txt")
name=wasm-emscripten-${emversion//\"/}
# Qt finds emscripten, to build with it and to build a program, the way emsdk lays it out: a
# .emscripten file naming the folder, inside the folder EMSDK names; the prefix keeps one.
emsdk() {
  mkdir -p "$1/upstream"
  ln -sfn "$emscripten" "$1/upstream/emscripten"
  echo "EMSCRIPTEN_ROOT = emsdk_path + '/upstream/emscripten'" >"$1/.emscripten"
}
# Qt writes the prefix it is configured with into every program: one of its own, the same on
# every machine and for every key, so that neither where the cache lies nor a change of the recipe
# that builds the same Qt changes the page. It is installed wherever the cache lies.
prepare() {
  export EMSDK=$1/emsdk
  emsdk "$EMSDK"
  recorded=/kavrel/qt
}
finish() { emsdk "$prefix/emsdk"; }
