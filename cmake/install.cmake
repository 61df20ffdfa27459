# What `cmake --install` puts where, and the Debian package built from it.
include(GNUInstallDirs)

# The project's desktop id, also the name of its icon.
set(ZK_APP_ID io.github.zirkovan.Zirkovan)
set(ZK_HOMEPAGE https://zirkovan.github.io/)
set(ZK_MAINTAINER "The Zirkovan developers <zirkovan@example.org>")
set(ZK_RELEASE_DATE 2026-12-22)
set(ZK_RELEASE_DATE_RFC2822 "Tue, 22 Dec 2026 12:00:00 +0000")

set(data ${PROJECT_SOURCE_DIR}/data)
set(out ${PROJECT_BINARY_DIR}/data)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zirkovan zirkovan-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Debian keeps games in games/, which is on the players' PATH; the game is
# found there too.
file(RELATIVE_PATH game_link /prefix/games /prefix/${CMAKE_INSTALL_BINDIR}/zirkovan)
file(MAKE_DIRECTORY ${out}/games)
file(CREATE_LINK ${game_link} ${out}/games/zirkovan SYMBOLIC)
install(FILES ${out}/games/zirkovan DESTINATION games)
install(FILES ${data}/${ZK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${data}/${ZK_APP_ID}.metainfo.xml.in ${out}/${ZK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${out}/${ZK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the drawing itself, and the sizes desktops look for, made from it.
install(FILES ${ZK_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ZK_APP_ID}.svg)
foreach(size IN LISTS ZK_ICON_SIZES)
  install(FILES ${ZK_ICON_DIR}/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ZK_APP_ID}.png)
endforeach()

# Manual pages and the package's changelog, compressed the way Debian wants
# them (no name or time stamp in the gzip header, so builds are reproducible).
set(compressed)
function(zk_gzipped source name)
  configure_file(${source} ${out}/${name} @ONLY)
  add_custom_command(OUTPUT ${out}/${name}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${out}/${name} ${out}/gz/${name}
                     COMMAND gzip -9nf ${out}/gz/${name}
                     COMMAND ${CMAKE_COMMAND} -E rename ${out}/gz/${name}.gz ${out}/${name}.gz
                     DEPENDS ${out}/${name} VERBATIM)
  set(compressed ${compressed} ${out}/${name}.gz PARENT_SCOPE)
endfunction()
zk_gzipped(${data}/man/zirkovan.6.in zirkovan.6)
zk_gzipped(${data}/man/zirkovan-headless.6.in zirkovan-headless.6)
zk_gzipped(${data}/debian/changelog.in changelog)
add_custom_target(zk_compressed ALL DEPENDS ${compressed})
install(FILES ${out}/zirkovan.6.gz ${out}/zirkovan-headless.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

configure_file(${data}/debian/copyright.in ${out}/copyright @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${out}/copyright ${out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB in a Release build directory.
set(CPACK_PACKAGE_NAME zirkovan)
set(CPACK_PACKAGE_VENDOR "The Zirkovan developers")
set(CPACK_PACKAGE_CONTACT "${ZK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "caterpillar arcade game in a fenced garden")
set(CPACK_PACKAGE_DESCRIPTION
    "A small arcade game for an emulated DOS PC with a VGA display: the player
steers a hungry caterpillar through a fenced garden of 14 by 10 cells. Every
leaf, healing herb or pile of poison eaten scores a point, every fourth leaf
makes the caterpillar longer, and a herb protects against one pile of poison.
The best score is kept. The game's texts are in Czech.

The game plays in a window (SDL2) or in a terminal. zirkovan-headless runs it
on a virtual clock with scripted keys and screenshots, for tests.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZK_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
