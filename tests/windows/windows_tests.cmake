# The Windows build's tests, run under Wine (scripts/windows.sh test): the
# suites that hold on every host, and the Windows host's own.
zk_test_suite(platform zk_headless zk_graphics zk_host PNG::PNG)
# Without the whole program run on a host that lapses (its harness is POSIX).
zk_test_suite(frontends/shared EXCLUDE "/lapsed_keys_test[.]cpp$" zk_frontend_shared)
zk_test_suite(program/timing zk_timing zk_headless)
zk_test_suite(program/textmode zk_textmode zk_headless)
zk_test_suite(program/graphics zk_graphics zk_headless)
zk_test_suite(host/windows zk_host)

# The runner's screens against the Linux runner's, and the window's: both
# need a Linux build of the runner, which scripts/windows.sh names in
# ZK_LINUX_HEADLESS. Wine runs in the build's prefix, or in a fresh one.
set(ZK_LINUX_HEADLESS "" CACHE FILEPATH "The Linux zirkovan-headless to compare the Windows runner with")
set(zk_wine_environment "WINEPREFIX=${ZK_WINE_PREFIX}" "WINEDEBUG=-all")
if(ZK_LINUX_HEADLESS)
  add_test(NAME windows_runner_screens
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/runner_screens_test.sh ${ZK_LINUX_HEADLESS}
                   $<TARGET_FILE:zirkovan-headless>)
  set_tests_properties(windows_runner_screens PROPERTIES LABELS windows TIMEOUT 120
                                                         ENVIRONMENT "${zk_wine_environment}")
  # The window from the unpacked zip, in a fresh prefix and an X server of
  # its own.
  add_test(NAME windows_window COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/window_test.sh ${PROJECT_BINARY_DIR}
                                       ${ZK_LINUX_HEADLESS})
  set_tests_properties(windows_window PROPERTIES LABELS windows TIMEOUT 180)
endif()

if(ZK_LINUX_HEADLESS)
  # Czech letters and spaces in every path the game and the runner take.
  add_test(NAME windows_any_folder
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/any_folder_test.sh $<TARGET_FILE:zirkovan>
                   $<TARGET_FILE:zirkovan-headless> ${ZK_LINUX_HEADLESS})
  set_tests_properties(windows_any_folder PROPERTIES LABELS windows TIMEOUT 180)
endif()

# A player's view of the errors: the message box the game shows when it has
# no console, read by a program of the test's own.
add_executable(message_box_reader windows/message_box_reader.cpp)
add_test(NAME windows_message_box COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/message_box_test.sh
                                          $<TARGET_FILE:zirkovan> $<TARGET_FILE:message_box_reader>)
set_tests_properties(windows_message_box PROPERTIES LABELS windows TIMEOUT 120)
add_test(NAME windows_manifest COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/manifest_test.sh $<TARGET_FILE:zirkovan>)
set_tests_properties(windows_manifest PROPERTIES LABELS windows TIMEOUT 60 ENVIRONMENT "${zk_wine_environment}")

# The installer: a silent install, the game from its Start menu entry, an
# install over it and a silent uninstall, in a fresh prefix.
add_executable(shortcut_reader windows/shortcut_reader.cpp)
target_link_libraries(shortcut_reader PRIVATE ole32 uuid)
if(ZK_LINUX_HEADLESS)
  add_test(NAME windows_installer
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer_test.sh ${ZK_SETUP_EXE}
                   $<TARGET_FILE:shortcut_reader> ${ZK_LINUX_HEADLESS})
  set_tests_properties(windows_installer PROPERTIES LABELS windows TIMEOUT 180)
endif()
