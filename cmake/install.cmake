# What `cmake --install` puts where, and the download .debs built from it
# (the Debian source package in debian/ builds its own from the same rules).
include(GNUInstallDirs)

# The project's desktop id, also the name of its icon.
set(ZK_APP_ID io.github.zirkovan.Zirkovan)
# The game in bin/, on everyone's PATH (root's too) and under ~/.local;
# a distribution that keeps games apart says games (debian/rules does).
set(ZK_GAME_INSTALL_DIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the game is installed, under the prefix")
# Debian keeps games in games/, which is on the players' PATH: a game in bin/
# is found there too, through a link.
if(ZK_GAME_INSTALL_DIR STREQUAL games)
  set(games_link OFF)
else()
  set(games_link ON)
endif()
option(ZK_GAMES_LINK "Link games/zirkovan to the game in another folder" ${games_link})

set(data ${PROJECT_SOURCE_DIR}/data)
set(out ${PROJECT_BINARY_DIR}/data)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Two components, packaged apart: the game for players, the headless runner
# for tests and scripts.
install(TARGETS zirkovan RUNTIME DESTINATION ${ZK_GAME_INSTALL_DIR} COMPONENT game)
install(TARGETS zirkovan-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT headless)
if(ZK_GAMES_LINK)
  file(RELATIVE_PATH game_link /prefix/games /prefix/${ZK_GAME_INSTALL_DIR}/zirkovan)
  file(MAKE_DIRECTORY ${out}/games)
  file(CREATE_LINK ${game_link} ${out}/games/zirkovan SYMBOLIC)
  install(FILES ${out}/games/zirkovan DESTINATION games COMPONENT game)
endif()
install(FILES ${data}/${ZK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
configure_file(${data}/${ZK_APP_ID}.metainfo.xml.in ${out}/${ZK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${out}/${ZK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

# The icon: the drawing itself, and the sizes desktops look for, made from it.
install(FILES ${ZK_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ZK_APP_ID}.svg COMPONENT game)
foreach(size IN LISTS ZK_ICON_SIZES)
  install(FILES ${ZK_ICON_DIR}/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ZK_APP_ID}.png COMPONENT game)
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
# The runner's largest time in whole seconds, from the code's own constants
# (kMaxRunTick fast ticks of kClocksPerFastTick clocks at kPitInputHz), for
# its manual page.
function(zk_constant file pattern variable)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${file} line REGEX "${pattern}")
  string(REGEX REPLACE ".*${pattern}.*" "\\1" value "${line}")
  if(NOT value MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no ${pattern} in ${file}")
  endif()
  set(${variable} ${value} PARENT_SCOPE)
endfunction()
zk_constant(src/platform/input_record.hpp "kMaxRunTick = std::uint64_t.1. << ([0-9]+)" tick_bits)
zk_constant(src/frontends/headless/headless.hpp "kClocksPerFastTick = ([0-9]+)" clocks_per_tick)
zk_constant(src/platform/platform.hpp "kPitInputHz = ([0-9]+)" pit_hz)
math(EXPR ZK_MAX_RUN_SECONDS "(1 << ${tick_bits}) * ${clocks_per_tick} / ${pit_hz}")
zk_gzipped(${data}/man/zirkovan.6.in zirkovan.6)
zk_gzipped(${data}/man/zirkovan-headless.6.in zirkovan-headless.6)
zk_gzipped(${PROJECT_SOURCE_DIR}/debian/changelog changelog)
add_custom_target(zk_compressed ALL DEPENDS ${compressed})
install(FILES ${out}/zirkovan.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${out}/zirkovan-headless.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT headless)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/docs/zirkovan.conf.example DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)

# The Debian-format copyright and changelog belong to the Debian packages
# only (each package's own doc folder): components that a plain
# `cmake --install` leaves out and cpack asks for by name.
foreach(component IN ITEMS game headless)
  if(component STREQUAL game)
    set(package zirkovan)
  else()
    set(package zirkovan-headless)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component}_debian EXCLUDE_FROM_ALL)
  # Debian's overrides, and the game's own for its place in /usr/bin.
  file(READ ${PROJECT_SOURCE_DIR}/debian/${package}.lintian-overrides overrides)
  if(EXISTS ${data}/debian/${package}.lintian-overrides)
    file(READ ${data}/debian/${package}.lintian-overrides more)
    string(APPEND overrides "${more}")
  endif()
  file(CONFIGURE OUTPUT ${out}/lintian/${package} CONTENT "${overrides}" @ONLY)
  install(FILES ${out}/lintian/${package} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          COMPONENT ${component}_debian EXCLUDE_FROM_ALL)
endforeach()

# cpack -G DEB in a Release build directory: two packages, each with its
# Debian documents.
set(CPACK_PACKAGE_NAME zirkovan)
set(CPACK_PACKAGE_VENDOR "The Zirkovan developers")
set(CPACK_PACKAGE_CONTACT "${ZK_MAINTAINER}")
# Each package's synopsis is the first line of its own description below:
# CPack puts no summary before it when the summary is its default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game game_debian headless headless_debian)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_GAME_GROUP zirkovan)
set(CPACK_COMPONENT_GAME_DEBIAN_GROUP zirkovan)
set(CPACK_COMPONENT_HEADLESS_GROUP zirkovan-headless)
set(CPACK_COMPONENT_HEADLESS_DEBIAN_GROUP zirkovan-headless)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZK_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_ZIRKOVAN_PACKAGE_NAME zirkovan)
set(CPACK_DEBIAN_ZIRKOVAN-HEADLESS_PACKAGE_NAME zirkovan-headless)
# The descriptions are debian/control's.
set(CPACK_COMPONENT_ZIRKOVAN_DESCRIPTION "${ZK_GAME_DESCRIPTION}")
set(CPACK_COMPONENT_ZIRKOVAN-HEADLESS_DESCRIPTION "${ZK_HEADLESS_DESCRIPTION}")
# A tool for tests and scripts, not a game of its own.
set(CPACK_DEBIAN_ZIRKOVAN-HEADLESS_PACKAGE_SECTION utils)

# The source: the tracked files only (git ls-files), and the RPM build file made
# from them, as zirkovan-<version>.tar.xz, sorted, owned by root, dated the
# release's day and with modes that no umask changes; `cmake --build BUILD
# --target dist`.
include(${PROJECT_SOURCE_DIR}/cmake/rpm_spec.cmake)
find_program(ZK_GIT git)
find_program(ZK_TAR tar)
if(ZK_GIT AND ZK_TAR AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  set(dist_name ${PROJECT_NAME}-${PROJECT_VERSION})
  set(tar_options --sort=name --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX --mtime=@${ZK_SOURCE_DATE_EPOCH}
                  --transform=s,^,${dist_name}/,)
  list(JOIN tar_options " " tar_words)
  set(tarball ${PROJECT_BINARY_DIR}/${dist_name}.tar)
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C sh -c "${ZK_GIT} -C ${PROJECT_SOURCE_DIR} ls-files -z | ${ZK_TAR} --null -C ${PROJECT_SOURCE_DIR} -T - ${tar_words} -cf ${tarball}"
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${ZK_TAR} -C ${PROJECT_BINARY_DIR} ${tar_options} -rf ${tarball} zirkovan.spec
    COMMAND xz -f -T1 ${tarball}
    COMMENT "The source as ${dist_name}.tar.xz"
    VERBATIM)
endif()
set(CPACK_SOURCE_GENERATOR TXZ)
include(CPack)
