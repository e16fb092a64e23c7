# SPDX-License-Identifier: GPL-3.0-or-later
# The tests built for Windows run under Wine, through wine-run: it gives each Qt's and MinGW's
# libraries on its PATH, and the free faces, which Qt's offscreen platform reads on Windows only
# from QT_QPA_FONTDIR.
file(COPY ${KAVREL_FACE_FONTS} DESTINATION ${CMAKE_BINARY_DIR}/fonts)
list(TRANSFORM KAVREL_MINGW_RUNTIME REPLACE "/[^/]*$" "" OUTPUT_VARIABLE libraries)
list(REMOVE_DUPLICATES libraries)
list(JOIN libraries : libraries)
file(WRITE ${CMAKE_BINARY_DIR}/wine-run.env
  "KAVREL_WINE_LIBRARIES='${QT6_INSTALL_PREFIX}/bin:${libraries}'\n"
  "KAVREL_WINE_FONTS='${CMAKE_BINARY_DIR}/fonts'\n"
  "KAVREL_WINE_PREFIX='${CMAKE_BINARY_DIR}/wine'\n")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run
  ${CMAKE_BINARY_DIR}/wine-run.env)
