#!/usr/bin/env bash
# The Windows build, cross-compiled on Debian and tested under Wine.
#
#   scripts/windows.sh deps     the toolchain, Wine, and the libraries built once into the cache
#   scripts/windows.sh build    the game, the runner and the tests (build/windows)
#   scripts/windows.sh test     the tests under Wine (ctest label windows)
#   scripts/windows.sh package  zirkovan-VERSION-windows-x64.zip, zirkovan-headless-VERSION-windows-x64.zip
#                               and the installer zirkovan-VERSION-windows-x64-setup.exe
#   scripts/windows.sh bench [ARG...]  the pace on the real clock (zk-bench-pace), under Wine here:
#                               on real Windows, run build/windows/bench/zk-bench-pace.exe there
#   scripts/windows.sh all      (the default) all four in turn
#
# The libraries (SDL2, libpng, GoogleTest) come from Debian's source packages,
# fetched with apt lists of the script's own, so the system's lists are never
# touched; zlib is Debian's libz-mingw-w64-dev. They are built once into
# ZK_WINDOWS_CACHE (default ~/.cache/zirkovan-windows), outside the clone,
# and built again only when a source version or this recipe changes. Wine
# keeps its prefix there as well, never in ~/.wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"

cache="${ZK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zirkovan-windows}"
# Raise when the way a library is built changes: the cache is then rebuilt.
recipe=1
prefix="$cache/prefix"
build="$root/build/windows"
jobs="${ZK_JOBS:-8}"
toolchain="$root/cmake/mingw-w64.cmake"

export WINEPREFIX="${WINEPREFIX:-$cache/wine}"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs in a fresh prefix: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export ZK_WINDOWS_PREFIX="$prefix"

windows_packages=(cmake make g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine wine64 xvfb xdotool
  x11-apps dpkg-dev librsvg2-bin icoutils zip unzip imagemagick libxml2-utils nsis)

# apt-get with the script's own lists and package cache: "update" then fills
# those, not /var/lib/apt/lists.
private_apt() {
  apt-get -o Dir::Etc::SourceParts="$cache/apt/sources.list.d" -o Dir::Etc::SourceList=/dev/null \
    -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache="$cache/apt/cache" "$@"
}

# The release's sources, not the security archive's: that mirror does not
# keep every version's source files it lists.
fetch_sources() {
  mkdir -p "$cache/apt/sources.list.d" "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial" "$cache/src"
  cat >"$cache/apt/sources.list.d/debian-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  private_apt -q update
  (cd "$cache/src" && private_apt -q source --download-only libsdl2 libpng1.6 googletest)
}

# The unpacked source of a Debian source package: its folder, unpacked once.
unpacked() {
  local package="$1" dsc
  dsc="$(find "$cache/src" -maxdepth 1 -name "${package}_*.dsc" | sort -V | tail -1)"
  [ -n "$dsc" ] || { echo "error: no source of $package in $cache/src" >&2; exit 1; }
  local dir
  dir="$cache/src/${package}-$(basename "$dsc" .dsc | sed "s/^${package}_//")"
  [ -d "$dir" ] || dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
  echo "$dir"
}

# Builds and installs one CMake project into the prefix unless its stamp says
# it is there already from the same source.
build_library() {
  local name="$1" source="$2"
  shift 2
  local stamp="$prefix/.stamp-$name" want
  want="$(basename "$source") recipe $recipe $(x86_64-w64-mingw32-g++-posix -dumpversion)"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return 0; fi
  echo "Building $name for Windows from $(basename "$source")"
  rm -rf "$cache/work/$name"
  cmake -S "$source" -B "$cache/work/$name" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR= "$@" >/dev/null
  cmake --build "$cache/work/$name" -j "$jobs" >/dev/null
  cmake --install "$cache/work/$name" >/dev/null
  rm -rf "$cache/work/$name"
  echo "$want" >"$stamp"
}

deps() {
  ensure_packages "${windows_packages[@]}"
  if ! ls "$cache/src"/libsdl2_*.dsc "$cache/src"/libpng1.6_*.dsc "$cache/src"/googletest_*.dsc >/dev/null 2>&1; then
    fetch_sources
  fi
  mkdir -p "$prefix"
  local zlib=(-DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a)
  build_library sdl2 "$(unpacked libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  build_library libpng "$(unpacked libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF "${zlib[@]}"
  build_library googletest "$(unpacked googletest)" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  # The licences of what the executables link, for the zips.
  mkdir -p "$prefix/licenses"
  cp "$(unpacked libsdl2)/LICENSE.txt" "$prefix/licenses/SDL2.txt"
  cp "$(unpacked libpng1.6)/LICENSE" "$prefix/licenses/libpng.txt"
  cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licenses/zlib.txt"
  cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$prefix/licenses/winpthreads-and-mingw-w64.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$prefix/licenses/libstdc++-and-libgcc.txt"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
}

# The Linux runner the Windows runner's screens are compared with: the one
# ZK_LINUX_HEADLESS names (built by the time the tests run: .ci/run builds
# the default tree beside this one), else the default build's where there is
# one, else a tree of its own.
reference_runner() {
  if [ -n "${ZK_LINUX_HEADLESS:-}" ]; then
    echo "$ZK_LINUX_HEADLESS"
    return 0
  fi
  local tree="$root/build/default"
  if [ ! -f "$tree/CMakeCache.txt" ]; then
    tree="$root/build/windows-reference"
    ensure_packages g++ pkg-config libpng-dev zlib1g-dev librsvg2-bin
    cmake -S "$root" -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$tree" --target zirkovan-headless -j "$jobs" >/dev/null
  echo "$tree/zirkovan-headless"
}

build_all() {
  cd "$root"
  cmake --preset windows -DZK_LINUX_HEADLESS="$(reference_runner)" >/dev/null
  cmake --build --preset windows -j "$jobs"
}

test_all() {
  cd "$root"
  ctest --test-dir "$build" -L windows -j "${CTEST_PARALLEL_LEVEL:-8}" --output-on-failure
}

bench_all() {
  cd "$root"
  cmake --preset windows -DZK_LINUX_HEADLESS="$(reference_runner)" -DZK_BUILD_BENCH=ON >/dev/null
  cmake --build --preset windows -j "$jobs" --target zk-bench-pace
  wine "$build/bench/zk-bench-pace.exe" "$@"
}

package_all() {
  cd "$build"
  cpack -G ZIP -C Release
  cmake --build . --target zk_installer >/dev/null
  for made in zirkovan-*-windows-x64.zip zirkovan-*-windows-x64-setup.exe; do
    echo "$made: $(stat -c %s "$made") bytes"
  done
}

case "${1:-all}" in
  deps) deps ;;
  build) deps && build_all ;;
  test) deps && build_all && test_all ;;
  package) deps && build_all && package_all ;;
  bench) shift && deps && bench_all "$@" ;;
  all) deps && build_all && test_all && package_all ;;
  *)
    echo "usage: scripts/windows.sh [deps|build|test|package|bench [ARG...]|all]" >&2
    exit 2
    ;;
esac
