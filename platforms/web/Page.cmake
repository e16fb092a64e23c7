# SPDX-License-Identifier: GPL-3.0-or-later
# Run where the page is installed, once its other files are there (CMakeLists.txt): the page,
# told the sizes of what it loads for its progress, and the service worker, told every file of
# the page and a cache named by their bytes, so that each build is a cache of its own.
set(page $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX})
file(SIZE ${page}/kavrel.wasm KAVREL_WASM_SIZE)
file(SIZE ${page}/kavrel.data KAVREL_DATA_SIZE)
configure_file(${KAVREL_WEB_SOURCE}/index.html.in ${page}/index.html @ONLY)
file(GLOB files LIST_DIRECTORIES false RELATIVE ${page} ${page}/*)
list(REMOVE_ITEM files sw.js)
set(hashes)
foreach(file ${files})
  file(SHA256 ${page}/${file} hash)
  string(APPEND hashes ${hash})
endforeach()
string(SHA256 hash "${hashes}")
string(SUBSTRING ${hash} 0 12 hash)
set(KAVREL_CACHE kavrel-${KAVREL_VERSION}-${hash})
# The folder itself too, the address a page is usually opened at.
list(JOIN files "\", \"" KAVREL_FILES)
set(KAVREL_FILES "\"./\", \"${KAVREL_FILES}\"")
configure_file(${KAVREL_WEB_SOURCE}/sw.js.in ${page}/sw.js @ONLY)
