# SPDX-License-Identifier: GPL-3.0-or-later
# Run where the page is installed, once its other files are there (CMakeLists.txt): the page,
# told the size of each file it loads, and the service worker, told every file of the page with
# its size and SHA-256, and a name for its cache made of them, so that each build is a cache of
# its own and no file of another build is ever kept.
set(page $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX})
set(KAVREL_LOADS)
foreach(file kavrel.js qtloader.js kavrel.wasm kavrel.data)
  file(SIZE ${page}/${file} size)
  string(APPEND KAVREL_LOADS "\"${file}\": ${size}, ")
endforeach()
configure_file(${KAVREL_WEB_SOURCE}/index.html.in ${page}/index.html @ONLY)
file(GLOB files LIST_DIRECTORIES false RELATIVE ${page} ${page}/*)
list(REMOVE_ITEM files sw.js)
set(KAVREL_FILES)
foreach(file ${files})
  file(SIZE ${page}/${file} size)
  file(SHA256 ${page}/${file} hash)
  string(APPEND KAVREL_FILES "\n  [\"${file}\", ${size}, \"${hash}\"],")
endforeach()
# The worker's own code too: a worker of another code never shares a cache with this one.
file(SHA256 ${KAVREL_WEB_SOURCE}/sw.js.in code)
string(SHA256 hash "${code}${KAVREL_FILES}")
string(SUBSTRING ${hash} 0 12 hash)
set(KAVREL_BUILD ${KAVREL_VERSION}-${hash})
configure_file(${KAVREL_WEB_SOURCE}/sw.js.in ${page}/sw.js @ONLY)
