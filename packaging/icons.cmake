# Each game's and demo's icon: the SVG, PNGs of it in the sizes of the
# desktop's icon theme, and the window's icon, all made from the SVG by
# rsvg-convert (librsvg2-bin), which ./run and ./run-tests install.
set(DOSDECK_WINDOW_ICON_SIZE 48)
set(window_icons ${CMAKE_CURRENT_BINARY_DIR}/window_icons.cpp)
find_program(DOSDECK_RSVG_CONVERT rsvg-convert)
find_package(ZLIB)
foreach(name IN LISTS DOSDECK_SHOWN)
  install(FILES icons/dosdeck-${name}.svg DESTINATION share/icons/hicolor/scalable/apps)
endforeach()

if(NOT DOSDECK_RSVG_CONVERT OR NOT ZLIB_FOUND)
  message(STATUS "rsvg-convert or zlib is missing (apt-get install librsvg2-bin zlib1g-dev): "
    "the icons are installed as SVGs only, and the windows show no icon of their own")
  file(WRITE ${window_icons} "// No icons: the build found no rsvg-convert or zlib.\n#include \"window_icon.h\"\n\n"
    "std::span<const dosdeck::WindowIcon> dosdeck::window_icons() { return {}; }\n")
  target_sources(dosdeck_window_parts PRIVATE ${window_icons})
  return()
endif()

foreach(size IN LISTS DOSDECK_ICON_SIZES)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_executable(icon_table ${PROJECT_SOURCE_DIR}/tools/icon_table.cpp)
target_link_libraries(icon_table PRIVATE ZLIB::ZLIB)
set(pngs "")
set(table_arguments "")
foreach(name IN LISTS DOSDECK_SHOWN)
  set(svg ${CMAKE_CURRENT_SOURCE_DIR}/icons/dosdeck-${name}.svg)
  foreach(size IN LISTS DOSDECK_ICON_SIZES)
    set(png ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps/dosdeck-${name}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${DOSDECK_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
    if(size EQUAL DOSDECK_WINDOW_ICON_SIZE)
      list(APPEND table_arguments ${name}=${png})
      list(APPEND window_pngs ${png})
    else()
      list(APPEND pngs ${png})
    endif()
  endforeach()
endforeach()
add_custom_command(OUTPUT ${window_icons}
  COMMAND icon_table ${window_icons} ${table_arguments}
  DEPENDS icon_table ${window_pngs} VERBATIM)
# The table is made here and compiled into the window's parts.
add_custom_target(dosdeck_window_icons DEPENDS ${window_icons})
target_sources(dosdeck_window_parts PRIVATE ${window_icons})
add_dependencies(dosdeck_window_parts dosdeck_window_icons)
# The window's size is made once, for the table; the others for the install.
add_custom_target(dosdeck_icons ALL DEPENDS ${pngs})
add_dependencies(dosdeck_icons dosdeck_window_icons)
