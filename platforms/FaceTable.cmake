# SPDX-License-Identifier: GPL-3.0-or-later
# The window's faces (packaging/faces.tsv, through platforms/faces) for all that names them: the
# program and its tests (Faces.h in the build folder, of ui/Faces.h.in), the Debian packages that
# bring the free faces (KAVREL_FACE_PACKAGES) and their files (KAVREL_FACE_FONTS), which the
# Windows program and the page carry.
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/faces id name windows standIn package font
  OUTPUT_VARIABLE rows OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/../packaging/faces.tsv)
string(REPLACE "\n" ";" rows "${rows}")
foreach(row IN LISTS rows)
  string(REPLACE "\t" ";" row "${row}")
  list(POP_FRONT row id name windows standIn package font)
  if(name STREQUAL "-")
    set(name ${windows})
  else()
    list(APPEND layout ${id})
  endif()
  string(APPEND definitions
    "inline constexpr Face ${id}{\"${name}\", \"${windows}\", \"${standIn}\"};\n")
  list(APPEND KAVREL_FACE_PACKAGES ${package})
  list(APPEND KAVREL_FACE_FONTS /usr/share/fonts/truetype/${font})
endforeach()
list(LENGTH layout count)
list(JOIN layout ", " layout)
configure_file(${PROJECT_SOURCE_DIR}/ui/Faces.h.in ${PROJECT_BINARY_DIR}/generated/Faces.h @ONLY)
