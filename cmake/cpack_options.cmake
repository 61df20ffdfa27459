# Read by cpack as it starts (CPACK_PROJECT_CONFIG_FILE), for every generator.

# `make package_source` would make a second tarball of whatever lies in the
# source folder; the source's tarball is the tracked files, made by `dist`.
if(CPACK_SOURCE_INSTALLED_DIRECTORIES)
  message(FATAL_ERROR "The source tarball is made by `cmake --build BUILD --target dist` "
                      "(the tracked files as ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}.tar.xz), not by cpack.")
endif()

# Every archive's time stamps are the release's, so a package built twice is
# the same bytes; a SOURCE_DATE_EPOCH of the caller's own still wins.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_ZK_SOURCE_DATE_EPOCH}")
endif()
