#!/usr/bin/env bash
# Every artefact of a release, each built from the source tarball alone (an
# unpacked folder with no .git), into OUT, with OUT/SHA256SUMS beside them:
#   zirkovan-VERSION.tar.xz       the source (the tracked files and the RPM spec)
#   deb/                          the download packages (static C++ runtime, game in /usr/bin)
#   debian/                       the Debian source package and the packages it builds
#   rpm/                          the RPMs (built here, on Debian: a test, not a download)
#   windows/                      the Windows zips and installer
#   web/                          the page's files
# No SOURCE_DATE_EPOCH is needed: every route dates its files by
# debian/changelog. The tests are left to the test suite (nocheck).
#
#   scripts/release.sh OUT          build them all once
#   scripts/release.sh --twice OUT  build them all in OUT/first, then again
#                                   in OUT/second-build (another folder, a
#                                   later time) and compare: any difference
#                                   is shown by diffoscope and fails
#   ZK_RELEASE_ROUTES="debian rpm"  the tarball and only these (deb debian rpm windows web)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"

twice=''
if [ "${1:-}" = --twice ]; then
  twice=yes
  shift
fi
[ $# -eq 1 ] || {
  echo "usage: scripts/release.sh [--twice] OUT" >&2
  exit 2
}
out=$(realpath -m "$1")
routes=${ZK_RELEASE_ROUTES:-deb debian rpm windows web}
jobs=${ZK_JOBS:-$(nproc)}
version=$(sed -n 's/^project(zirkovan VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=zirkovan-$version

wants() { [[ " $routes " == *" $1 "* ]]; }
for route in $routes; do
  case $route in
    deb | debian | rpm | windows | web) ;;
    *)
      echo "error: no route $route (deb debian rpm windows web)" >&2
      exit 2
      ;;
  esac
done

# A step's output goes to its log, shown only when the step fails.
quietly() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 || {
    tail -40 "$log" >&2
    return 1
  }
}

ensure_packages cmake g++ git xz-utils libsdl2-dev libpng-dev zlib1g-dev librsvg2-bin dpkg-dev debhelper rpm \
  diffoscope-minimal
# The page's compiler and compressors; the Windows route installs its own
# (scripts/windows.sh deps).
if wants web; then ensure_packages emscripten brotli; fi

# The routes, each from the tarball into $dest, with its scratch in $work
# (set by build_all). Each writes its tools' output to its own log.
route_deb() {
  quietly "$work/deb.log" cmake -S "$source" -B "$work/release" -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF \
    -DZK_STATIC_RUNTIME=ON
  quietly "$work/deb.log" cmake --build "$work/release" -j "$jobs"
  (cd "$work/release" && quietly "$work/deb.log" cpack -G DEB)
  mkdir -p "$dest/deb"
  cp "$work/release"/*.deb "$dest/deb/"
}

route_debian() {
  mkdir -p "$work/debian" "$dest/debian"
  cp "$tarball" "$work/debian/zirkovan_$version.orig.tar.xz"
  tar -xJf "$tarball" -C "$work/debian"
  (cd "$work/debian/$name" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck \
    quietly "$work/debian.log" dpkg-buildpackage -us -uc)
  # The .buildinfo and .changes say when this build was made: kept, not compared.
  cp "$work/debian"/*.dsc "$work/debian"/*.debian.tar.xz "$work/debian"/*.deb "$work/debian"/*.buildinfo \
    "$work/debian"/*.changes "$work/debian"/*.orig.tar.xz "$dest/debian/"
}

route_rpm() {
  mkdir -p "$dest/rpm"
  quietly "$work/rpm.log" rpmbuild --load "$root/tests/package/fedora.macros" --define "_topdir $work/rpm" \
    --define "_smp_mflags -j$jobs" --nodeps --nocheck --without check -tb "$tarball"
  cp "$work/rpm/RPMS"/*/*.rpm "$dest/rpm/"
}

route_windows() {
  quietly "$work/windows.log" "$root/scripts/windows.sh" deps
  local cache="${ZK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zirkovan-windows}"
  WINEPREFIX="$cache/wine" ZK_WINDOWS_PREFIX="$cache/prefix" quietly "$work/windows.log" cmake -S "$source" \
    -B "$work/windows" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DZK_BUILD_TESTS=OFF
  quietly "$work/windows.log" cmake --build "$work/windows" -j "$jobs"
  (cd "$work/windows" && quietly "$work/windows.log" cpack -C Release)
  mkdir -p "$dest/windows"
  find "$work/windows" -maxdepth 1 -name "zirkovan*-$version-windows-*" -exec cp {} "$dest/windows/" \;
}

route_web() {
  (cd "$source" && quietly "$work/web.log" cmake --preset web &&
    quietly "$work/web.log" cmake --build --preset web -j "$jobs")
  mkdir -p "$dest/web"
  local file compressed
  for file in zirkovan.html zirkovan.js zirkovan.wasm zirkovan-sw.js manifest.webmanifest zirkovan.svg \
    zirkovan-192.png zirkovan-512.png; do
    cp "$source/build/web/$file" "$dest/web/"
    # Its precompressed forms, for servers that send them in its place.
    for compressed in "$source/build/web/$file.gz" "$source/build/web/$file.br"; do
      if [ -f "$compressed" ]; then cp "$compressed" "$dest/web/"; fi
    done
  done
}

# One build of everything into $1: the tarball, then every route from it,
# side by side (their serial parts, configuring and packing, overlap).
build_all() {
  dest=$1 work=$1/work
  rm -rf "$dest"
  mkdir -p "$work"
  echo "== the source tarball ($dest)"
  quietly "$work/dist.log" cmake -S "$root" -B "$work/dist" -DZK_BUILD_TESTS=OFF
  quietly "$work/dist.log" cmake --build "$work/dist" --target dist
  tarball=$work/dist/$name.tar.xz
  cp "$tarball" "$dest/"
  tar -xJf "$tarball" -C "$work"
  source=$work/$name

  local route failed=()
  declare -A pids=()
  for route in $routes; do
    echo "== route $route"
    case $route in
      deb) route_deb & ;;
      debian) route_debian & ;;
      rpm) route_rpm & ;;
      windows) route_windows & ;;
      web) route_web & ;;
    esac
    pids[$route]=$!
  done
  for route in $routes; do
    wait "${pids[$route]}" || failed+=("$route")
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "FAIL: the routes ${failed[*]} (their logs are in $work)" >&2
    return 1
  fi

  rm -rf "$work"
  # Written beside the folder first, so that it does not list itself.
  (cd "$dest" && find . -type f ! -name '*.buildinfo' ! -name '*.changes' -printf '%P\n' | LC_ALL=C sort |
    xargs sha256sum >"$dest.sums" && mv "$dest.sums" SHA256SUMS)
  echo "== $dest/SHA256SUMS"
  cat "$dest/SHA256SUMS"
}

if [ -z "$twice" ]; then
  build_all "$out"
  exit 0
fi

build_all "$out/first"
build_all "$out/second-build"
echo "== the two builds side by side"
join -j 2 <(awk '{print $1, $2}' "$out/first/SHA256SUMS" | sort -k2) \
  <(awk '{print $1, $2}' "$out/second-build/SHA256SUMS" | sort -k2) |
  awk '{ printf "%-9s %s  %s  %s\n", ($2 == $3 ? "same" : "DIFFERENT"), $2, $3, $1 }'
if cmp -s "$out/first/SHA256SUMS" "$out/second-build/SHA256SUMS"; then
  echo "every artefact is the same bytes in both builds"
  exit 0
fi
# What differs, file by file, as diffoscope sees it.
diff <(cut -d' ' -f3 "$out/first/SHA256SUMS") <(cut -d' ' -f3 "$out/second-build/SHA256SUMS") ||
  echo "the two builds made different files" >&2
while read -r sum file; do
  [ -f "$out/second-build/$file" ] || continue
  read -r other _ < <(grep -F "  $file" "$out/second-build/SHA256SUMS" | head -1)
  [ "$sum" = "$other" ] && continue
  echo "== diffoscope $file"
  diffoscope --no-progress --text - "$out/first/$file" "$out/second-build/$file" || true
done <"$out/first/SHA256SUMS"
echo "FAIL: the two builds differ" >&2
exit 1
