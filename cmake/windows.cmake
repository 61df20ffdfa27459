# What the Windows build adds to the executables, and the two zips that
# `cpack -G ZIP` makes of them (scripts/windows.sh package).

# The game is a GUI-subsystem program: no console window on a double-click
# (it attaches to the parent's console for --help, --version and errors).
set_target_properties(zirkovan PROPERTIES WIN32_EXECUTABLE ON)

# The icon (every size from the drawing, made by rsvg-convert as on Linux,
# put together by icotool), the version and the manifest (DPI awareness, the
# Windows versions it knows), as resources of the game.
enable_language(RC)
find_program(ZK_ICOTOOL icotool REQUIRED)
set(ico ${PROJECT_BINARY_DIR}/generated/zirkovan.ico)
add_custom_command(OUTPUT ${ico}
                   COMMAND ${ZK_ICOTOOL} -c -o ${ico} ${ZK_ICON_DIR}/16.png ${ZK_ICON_DIR}/32.png
                           ${ZK_ICON_DIR}/48.png ${ZK_ICON_DIR}/64.png ${ZK_ICON_DIR}/128.png -r ${ZK_ICON_DIR}/256.png
                   DEPENDS zk_icons ${ZK_ICON_DIR}/16.png ${ZK_ICON_DIR}/256.png VERBATIM)
set(ZK_ICO_PATH ${ico})
set(ZK_MANIFEST_PATH ${CMAKE_CURRENT_LIST_DIR}/zirkovan.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zirkovan.rc.in ${PROJECT_BINARY_DIR}/generated/zirkovan.rc @ONLY)
target_sources(zirkovan PRIVATE ${PROJECT_BINARY_DIR}/generated/zirkovan.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/generated/zirkovan.rc PROPERTIES OBJECT_DEPENDS
                                                                                "${ico};${ZK_MANIFEST_PATH}")

# Two zips, as the Debian packages split them: the game, and the runner.
# Each holds its executable, the Windows readme, the licence and the
# licences of every library linked into it (scripts/windows.sh gathers
# them); the game's also the example settings file.
set(licences ${ZK_WINDOWS_PREFIX}/licenses)
install(TARGETS zirkovan RUNTIME DESTINATION . COMPONENT game)
install(TARGETS zirkovan-headless RUNTIME DESTINATION . COMPONENT headless)
# The readme is Windows' own, short; it and the example settings file have
# Windows' line ends, for every Notepad.
foreach(text IN ITEMS README-Windows.txt zirkovan.conf.example)
  file(READ ${PROJECT_SOURCE_DIR}/docs/${text} lines)
  string(CONFIGURE "${lines}" lines @ONLY)
  string(REPLACE "\n" "\r\n" lines "${lines}")
  file(WRITE ${PROJECT_BINARY_DIR}/generated/windows/${text} "${lines}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/README-Windows.txt
                                                               ${PROJECT_SOURCE_DIR}/docs/zirkovan.conf.example)
set(ZK_WINDOWS_TEXTS ${PROJECT_BINARY_DIR}/generated/windows)
foreach(component IN ITEMS game headless)
  install(FILES ${ZK_WINDOWS_TEXTS}/README-Windows.txt DESTINATION . RENAME README.txt COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT ${component})
  install(FILES ${licences}/libpng.txt ${licences}/zlib.txt ${licences}/winpthreads-and-mingw-w64.txt
                ${licences}/libstdc++-and-libgcc.txt DESTINATION licenses COMPONENT ${component})
endforeach()
install(FILES ${licences}/SDL2.txt DESTINATION licenses COMPONENT game)
install(FILES ${ZK_WINDOWS_TEXTS}/zirkovan.conf.example DESTINATION . RENAME zirkovan.conf.example.txt COMPONENT game)

set(CPACK_PACKAGE_NAME zirkovan)
set(CPACK_PACKAGE_VENDOR "The Zirkovan developers")
set(CPACK_GENERATOR ZIP)
# Stripped as they are linked (CMakeLists.txt): strip would put its time
# in their headers.
set(CPACK_STRIP_FILES OFF)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game headless)
set(CPACK_ARCHIVE_GAME_FILE_NAME zirkovan-${PROJECT_VERSION}-windows-x64)
set(CPACK_ARCHIVE_HEADLESS_FILE_NAME zirkovan-headless-${PROJECT_VERSION}-windows-x64)
include(CPack)
