# The icon's sizes, made from its drawing with rsvg-convert (librsvg2-bin),
# and the window's icon compiled into the program. Without rsvg-convert the
# drawing alone is installed and the window keeps the desktop's icon.
set(ZK_ICON_SVG ${PROJECT_SOURCE_DIR}/data/icons/zirkovan.svg)
set(ZK_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
set(ZK_ICON_SIZES)
set(window_icon_size 64)
set(window_icon_source ${PROJECT_BINARY_DIR}/generated/window_icon.cpp)

find_program(ZK_RSVG_CONVERT rsvg-convert)
if(ZK_RSVG_CONVERT)
  set(ZK_ICON_SIZES 16 32 48 64 128 256)
  set(pngs)
  foreach(size IN LISTS ZK_ICON_SIZES)
    add_custom_command(OUTPUT ${ZK_ICON_DIR}/${size}.png
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${ZK_ICON_DIR}
                       COMMAND ${ZK_RSVG_CONVERT} -w ${size} -h ${size} -o ${ZK_ICON_DIR}/${size}.png ${ZK_ICON_SVG}
                       DEPENDS ${ZK_ICON_SVG} VERBATIM)
    list(APPEND pngs ${ZK_ICON_DIR}/${size}.png)
  endforeach()
  add_custom_target(zk_icons ALL DEPENDS ${pngs})
  add_custom_command(OUTPUT ${window_icon_source}
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${ZK_ICON_DIR}/${window_icon_size}.png
                             -DOUTPUT=${window_icon_source} -DNAME=kWindowIconPng
                             -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
                     DEPENDS ${ZK_ICON_DIR}/${window_icon_size}.png ${PROJECT_SOURCE_DIR}/cmake/embed.cmake VERBATIM)
else()
  message(WARNING "rsvg-convert not found: no icon sizes and no window icon (install librsvg2-bin)")
  file(WRITE ${window_icon_source} "#include <cstddef>\nextern const unsigned char kWindowIconPng[] = {0};\n"
                                   "extern const std::size_t kWindowIconPngSize = 0;\n")
endif()
add_library(zk_window_icon STATIC ${window_icon_source})
