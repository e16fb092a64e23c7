# SPDX-License-Identifier: GPL-3.0-or-later
# What the Windows program and the page carry from the Debian machine that builds them, besides
# the faces (FaceTable.cmake): Qt's own words in Chinese, as the Linux program has them from its
# packages; MinGW's runtime libraries on Windows; and the licences of all they carry.
find_file(KAVREL_QT_CATALOGUE qtbase_zh_CN.qm PATHS /usr/share/qt6/translations
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
if(WIN32)
  foreach(runtime libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
      OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND KAVREL_MINGW_RUNTIME ${file})
  endforeach()
endif()

# kavrel_install_licences(PACKAGE...): into licenses/, Kavrel's, Qt's, and those of the faces'
# packages, of Qt's catalogue's and of each PACKAGE, as Debian has them.
function(kavrel_install_licences)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licenses RENAME Kavrel.txt)
  install(FILES ${QT6_INSTALL_PREFIX}/share/doc/qt6-base/copyright DESTINATION licenses
    RENAME qt6-base.txt)
  foreach(package ${KAVREL_FACE_PACKAGES} qt6-translations-l10n ${ARGN})
    install(FILES /usr/share/doc/${package}/copyright DESTINATION licenses RENAME ${package}.txt)
  endforeach()
endfunction()
