# SPDX-License-Identifier: GPL-3.0-or-later
# cdplayer_room(NAME SOURCES file... USES target...)
# One room of the source tree as a static library: its own files, and the rooms and
# libraries below it that it may use. Headers are included by their path under src/.
function(cdplayer_room name)
  cmake_parse_arguments(ROOM "" "" "SOURCES;USES" ${ARGN})
  add_library(${name} STATIC ${ROOM_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PUBLIC ${ROOM_USES})
endfunction()
