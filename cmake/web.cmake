# The browser build: the game compiled to WebAssembly, one page
# (zirkovan.html with zirkovan.js and zirkovan.wasm) that draws on a canvas.
# Configured through the `web` preset with Emscripten's toolchain; included
# before the libraries are defined, so its compile options reach them.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "ZK_WEB needs the Emscripten toolchain: cmake --preset web")
endif()

# The machine ends a program by throwing through the program's own frames.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Emscripten's JavaScript optimiser needs the system's Node.js modules when
# the Node.js on PATH is not the one it came with.
if(EXISTS /usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

# The page: the libraries the main list defines (without the desktop's
# headless machine and PNG writer), with the browser's front end.
function(zk_web_page)
  set(web_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/frontends/browser)
  file(GLOB web_sources CONFIGURE_DEPENDS ${web_dir}/*.cpp)
  add_executable(zirkovan ${CMAKE_CURRENT_SOURCE_DIR}/src/programs/zirkovan_web.cpp ${web_sources})
  target_link_libraries(zirkovan PRIVATE zk_game)
  set_target_properties(zirkovan PROPERTIES SUFFIX ".html")
  target_link_options(zirkovan PRIVATE
    # The program's blocking waits suspend it and give the page back to the browser.
    -sASYNCIFY
    -sASYNCIFY_STACK_SIZE=65536
    -sENVIRONMENT=web
    -sINITIAL_MEMORY=16MB
    # The page is small already; the minifier it would call is not installed.
    -sMINIFY_HTML=0
    -lidbfs.js
    --shell-file ${web_dir}/shell.html
    --pre-js ${web_dir}/web_glue.js)
  set_property(TARGET zirkovan APPEND PROPERTY LINK_DEPENDS ${web_dir}/shell.html ${web_dir}/web_glue.js)

  # The project's icon is the page's icon, beside it; the glob notices when
  # the icon is added or removed.
  file(GLOB web_icon CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/icons/zirkovan.svg)
  if(web_icon)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/zirkovan.svg
                       COMMAND ${CMAKE_COMMAND} -E copy ${web_icon} ${CMAKE_CURRENT_BINARY_DIR}/zirkovan.svg
                       DEPENDS ${web_icon})
    add_custom_target(zirkovan_icon ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/zirkovan.svg)
  endif()
endfunction()
