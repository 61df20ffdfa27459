#!/usr/bin/env bash
# The Debian source package as a distribution builds it: from the source
# tarball alone (scripts/release.sh, into ARTEFACTS/debian unless it is there
# already), with every build dependency listed, lintian-clean (pedantic), the
# game in /usr/games on the shared C++ runtime, and its autopkgtest passing
# on the packages installed for real (then removed). Installs packages, so
# runs as root.
# Usage: debian_source_test.sh SOURCE_DIR ARTEFACTS
set -euo pipefail
source_dir=$(realpath "$1")
artefacts=$(realpath -m "$2")
version=$(sed -n 's/^project(zirkovan VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
packages=(zirkovan zirkovan-headless)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the autopkgtest installs the packages and needs root" >&2
  exit 77
fi
# shellcheck source=scripts/packages.sh
source "$source_dir/scripts/packages.sh"
ensure_packages lintian autopkgtest imagemagick binutils
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for package in "${packages[@]}"; do
  installed "$package" && fail "$package is installed already; this test would remove it"
done

debian=$artefacts/debian
if ! ls "$debian"/zirkovan_"$version"-*.dsc >/dev/null 2>&1; then
  ZK_RELEASE_ROUTES=debian "$source_dir/scripts/release.sh" "$artefacts"
fi
work=$(mktemp -d)
cleanup() {
  for package in "${packages[@]}"; do
    if installed "$package"; then dpkg -r "$package" >/dev/null; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

echo "== every build dependency listed"
tar -xJf "$debian/zirkovan_$version.orig.tar.xz" -C "$work"
(cd "$work/zirkovan-$version" && dpkg-checkbuilddeps) || fail "dpkg-checkbuilddeps"

echo "== lintian --pedantic on the .dsc, the .changes and the packages"
deb=$(ls "$debian"/zirkovan_"$version"-*_amd64.deb)
headless_deb=$(ls "$debian"/zirkovan-headless_"$version"-*_amd64.deb)
lintian --pedantic --display-info --fail-on error,warning "$debian"/*.dsc "$debian"/*.changes "$deb" "$headless_deb" ||
  fail "lintian reports errors or warnings"

echo "== what the packages hold"
dpkg-deb -c "$deb" >"$work/game-files"
dpkg-deb -c "$headless_deb" >"$work/runner-files"
grep -q ' ./usr/games/zirkovan$' "$work/game-files" || fail "the game is not in /usr/games"
grep -q ' ./usr/bin/' "$work/game-files" && fail "the game's package has files in /usr/bin"
grep -q ' ./usr/bin/zirkovan-headless$' "$work/runner-files" || fail "the runner is not in /usr/bin"
[[ "$(dpkg-deb -f "$deb" Depends)" == *libstdc++6* ]] || fail "the game does not depend on the shared C++ runtime"
dpkg-deb -x "$deb" "$work/game"
readelf -d "$work/game/usr/games/zirkovan" >"$work/dynamic"
grep -q 'NEEDED.*libstdc++' "$work/dynamic" || fail "the game is not linked to libstdc++.so"
[ "$("$work/game/usr/games/zirkovan" --version)" = "zirkovan $version" ] || fail "the game's --version"

echo "== the autopkgtest, on the packages installed"
autopkgtest "$debian"/*.changes -- null || fail "autopkgtest"
echo "Debian source package test passed"
