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
# Windows' line ends, for every Notepad. The example is the one the Windows
# game itself writes (--print-settings, under Wine as the tests run it):
# Windows' paths, and only the settings Windows has.
set(ZK_WINDOWS_TEXTS ${PROJECT_BINARY_DIR}/generated/windows)
file(READ ${PROJECT_SOURCE_DIR}/docs/README-Windows.txt lines)
string(CONFIGURE "${lines}" lines @ONLY)
string(REPLACE "\n" "\r\n" lines "${lines}")
file(WRITE ${ZK_WINDOWS_TEXTS}/README-Windows.txt "${lines}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/README-Windows.txt)
set(example ${ZK_WINDOWS_TEXTS}/zirkovan.conf.example)
add_custom_command(OUTPUT ${example}
                   COMMAND sh -c "\"$0\" \"$@\" --print-settings --no-config >'${example}.lf' && sed 's/$/\r/' '${example}.lf' >'${example}'"
                           ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zirkovan>
                   DEPENDS zirkovan COMMENT "The example settings file, from the Windows game" VERBATIM)
add_custom_target(zk_windows_example ALL DEPENDS ${example})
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

# The installer beside the zips: zirkovan-VERSION-windows-x64-setup.exe,
# made by makensis (Debian's nsis; scripts/windows.sh installs it) from the
# game's install tree, stripped as in the zip. The licences are listed one
# by one, in a fixed order, for the installer and for the uninstaller.
find_program(ZK_MAKENSIS makensis REQUIRED)
set(licence_names SDL2.txt libpng.txt libstdc++-and-libgcc.txt winpthreads-and-mingw-w64.txt zlib.txt)
set(ZK_NSIS_LICENCE_FILES "")
set(ZK_NSIS_LICENCE_DELETES "")
foreach(name IN LISTS licence_names)
  string(APPEND ZK_NSIS_LICENCE_FILES "  File \"licenses\\${name}\"\n")
  string(APPEND ZK_NSIS_LICENCE_DELETES "  Delete \"$INSTDIR\\licenses\\${name}\"\n")
endforeach()
set(ZK_SETUP_EXE ${PROJECT_BINARY_DIR}/zirkovan-${PROJECT_VERSION}-windows-x64-setup.exe)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zirkovan.nsi.in ${PROJECT_BINARY_DIR}/generated/zirkovan.nsi @ONLY)
set(stage ${PROJECT_BINARY_DIR}/installer-stage)
# Stripped as the zip's are; strip puts the time in a PE header unless
# SOURCE_DATE_EPOCH names one.
set(strip "")
if(CPACK_STRIP_FILES)
  set(strip --strip)
endif()
add_custom_command(OUTPUT ${ZK_SETUP_EXE}
                   COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
                   COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR}
                           --component game --prefix ${stage} ${strip}
                   COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${ZK_MAKENSIS} -V2 -NOCD
                           ${PROJECT_BINARY_DIR}/generated/zirkovan.nsi
                   DEPENDS zirkovan ${example} ${PROJECT_BINARY_DIR}/generated/zirkovan.nsi ${ico}
                   COMMENT "Making the installer" VERBATIM)
add_custom_target(zk_installer ALL DEPENDS ${ZK_SETUP_EXE})
add_dependencies(zk_installer zk_windows_example)  # one rule for the example, not two
