# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, for std::thread and std::jthread). The libraries built from Debian's
# sources by scripts/windows.sh are found through ZK_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(ZK_WINDOWS_PREFIX "$ENV{ZK_WINDOWS_PREFIX}" CACHE PATH "Where the Windows builds of SDL2, libpng and GoogleTest are")
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${ZK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test programs (GoogleTest's discovery at build time, the tests) run under
# Wine (under_wine.sh), in a prefix of the build's own: never ~/.wine.
set(ZK_WINE_PREFIX "$ENV{WINEPREFIX}" CACHE PATH "The Wine prefix the tests run in")
if(NOT ZK_WINE_PREFIX)
  message(FATAL_ERROR "Set WINEPREFIX (scripts/windows.sh does), or Wine fills ~/.wine")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${ZK_WINE_PREFIX} WINEDEBUG=-all sh
    ${CMAKE_CURRENT_LIST_DIR}/under_wine.sh)
# Windows' platform file puts the import libraries first again; zlib's is
# beside the static one in Debian's libz-mingw-w64-dev.
set(ZLIB_LIBRARY /usr/${triple}/lib/libz.a CACHE FILEPATH "zlib, linked statically")
