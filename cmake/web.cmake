# The browser build: the game compiled to WebAssembly, one page
# (zirkovan.html with zirkovan.js and zirkovan.wasm) that draws on a canvas,
# with what installs it and keeps it for playing offline: a web app manifest,
# the icon at 192 and 512 px (rsvg-convert), and a service worker.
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
  # The gamepad's keys come from the same table as the window's, the changed
  # rectangles from the same joining of tiles: the library the desktop's
  # front ends link.
  target_link_libraries(zirkovan PRIVATE zk_game zk_frontend_shared)
  set_target_properties(zirkovan PROPERTIES SUFFIX ".html")
  # The words of the page's settings, written from the options table by a
  # small program run under Node.js (the toolchain's emulator) at build time.
  add_executable(zk-page-options ${CMAKE_CURRENT_SOURCE_DIR}/src/programs/zirkovan_page_options.cpp)
  target_include_directories(zk-page-options PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  # One file, the WebAssembly inside: Node.js then reads no second file.
  target_link_options(zk-page-options PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1)
  set(option_words ${CMAKE_CURRENT_BINARY_DIR}/generated/zirkovan_options.js)
  add_custom_command(OUTPUT ${option_words} COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
                     COMMAND zk-page-options ${option_words} DEPENDS zk-page-options VERBATIM)
  add_custom_target(zk_page_options DEPENDS ${option_words})
  add_dependencies(zirkovan zk_page_options)
  target_link_options(zirkovan PRIVATE
    # The program's blocking waits suspend it and give the page back to the browser.
    -sASYNCIFY
    -sASYNCIFY_STACK_SIZE=65536
    -sENVIRONMENT=web
    -sINITIAL_MEMORY=16MB
    # A recording to replay may take up to 64 MB, and its keys as much again.
    -sALLOW_MEMORY_GROWTH=1
    -sMAXIMUM_MEMORY=1GB
    # The page is small already; the minifier it would call is not installed.
    -sMINIFY_HTML=0
    # The touch controls hand their keys over by name.
    -sEXPORTED_RUNTIME_METHODS=ccall
    "SHELL:--shell-file ${web_dir}/shell.html"
    # Each with its own flag: CMake would merge repeated flags into one.
    "SHELL:--pre-js ${option_words}"
    "SHELL:--pre-js ${web_dir}/web_glue.js"
    "SHELL:--pre-js ${web_dir}/web_input.js"
    "SHELL:--pre-js ${web_dir}/web_recording.js")
  set_property(TARGET zirkovan APPEND PROPERTY LINK_DEPENDS ${option_words} ${web_dir}/shell.html ${web_dir}/web_glue.js
                                                            ${web_dir}/web_input.js ${web_dir}/web_recording.js)

  # The project's icon beside the page, as drawn and at the sizes an
  # installed page needs, and the manifest that names them.
  set(icon ${CMAKE_CURRENT_SOURCE_DIR}/data/icons/zirkovan.svg)
  find_program(ZK_RSVG_CONVERT rsvg-convert)
  if(NOT ZK_RSVG_CONVERT)
    message(FATAL_ERROR "the page's icons need rsvg-convert (apt-get install librsvg2-bin)")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR})
  set(offline_files zirkovan.html zirkovan.js zirkovan.wasm manifest.webmanifest zirkovan.svg)
  add_custom_command(OUTPUT ${out}/zirkovan.svg COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${out}/zirkovan.svg
                     DEPENDS ${icon})
  add_custom_command(OUTPUT ${out}/manifest.webmanifest
                     COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/manifest.webmanifest ${out}/manifest.webmanifest
                     DEPENDS ${web_dir}/manifest.webmanifest)
  set(page_files ${out}/zirkovan.svg ${out}/manifest.webmanifest)
  foreach(size 192 512)
    add_custom_command(OUTPUT ${out}/zirkovan-${size}.png
                       COMMAND ${ZK_RSVG_CONVERT} -w ${size} -h ${size} -o ${out}/zirkovan-${size}.png ${icon}
                       DEPENDS ${icon} VERBATIM)
    list(APPEND page_files ${out}/zirkovan-${size}.png)
    list(APPEND offline_files zirkovan-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${out}/zirkovan-sw.js
                     COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${web_dir}/zirkovan-sw.js.in -DOUTPUT=${out}/zirkovan-sw.js
                             -DDIR=${out} -DVERSION=${PROJECT_VERSION} "-DFILES=${offline_files}"
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web_offline.cmake
                     DEPENDS zirkovan ${page_files} ${web_dir}/zirkovan-sw.js.in
                             ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web_offline.cmake VERBATIM)
  # Beside each file a server may send compressed, its gzip and brotli
  # forms, made once here for servers that send such a file in its place
  # (the README names them). The service worker keeps the files themselves.
  find_program(ZK_GZIP gzip REQUIRED)
  find_program(ZK_BROTLI brotli)
  if(NOT ZK_BROTLI)
    message(FATAL_ERROR "the page's compressed files need brotli (apt-get install brotli)")
  endif()
  set(compressed "")
  foreach(name zirkovan.html zirkovan.js zirkovan.wasm zirkovan-sw.js manifest.webmanifest zirkovan.svg)
    # -n: no name or time inside, the same bytes from the same build.
    add_custom_command(OUTPUT ${out}/${name}.gz ${out}/${name}.br
                       COMMAND ${ZK_GZIP} -9 -n -k -f ${out}/${name}
                       COMMAND ${ZK_BROTLI} -q 11 -f -o ${out}/${name}.br ${out}/${name}
                       DEPENDS zirkovan ${out}/${name} VERBATIM)
    list(APPEND compressed ${out}/${name}.gz ${out}/${name}.br)
  endforeach()
  add_custom_target(zirkovan_offline ALL DEPENDS ${page_files} ${out}/zirkovan-sw.js ${compressed})
endfunction()
