# SPDX-License-Identifier: GPL-3.0-or-later
# kavrel_draw_icons(VARIABLE SIZE...): the project's icon drawn from its scalable picture at each
# SIZE px, as icon-SIZE.png in the current build folder; their paths are appended to VARIABLE.
# RSVG_CONVERT draws the installer's picture too; Linux, whose launchers take the SVG, needs none.
if(WIN32 OR EMSCRIPTEN)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
endif()
function(kavrel_draw_icons variable)
  set(svg ${PROJECT_SOURCE_DIR}/packaging/kavrel.svg)
  foreach(size ${ARGN})
    add_custom_command(OUTPUT icon-${size}.png DEPENDS ${svg}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o icon-${size}.png ${svg})
    list(APPEND ${variable} ${CMAKE_CURRENT_BINARY_DIR}/icon-${size}.png)
  endforeach()
  set(${variable} ${${variable}} PARENT_SCOPE)
endfunction()
