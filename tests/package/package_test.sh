#!/usr/bin/env bash
# The Debian packages as a player gets them: zirkovan (the game) and
# zirkovan-headless (the runner), built with cpack from one Release build (a
# tree of its own, or an existing Release tree such as the benchmarks'),
# checked with lintian, installed for real with dpkg, the installed game
# started under a private X server until its menu shows and quit from there,
# and both packages removed again without a trace. Installs packages, so runs
# as root.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source_dir=$1 build_dir=$2 version=$3

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the package test installs the package with dpkg and needs root" >&2
  exit 77
fi
# shellcheck source=scripts/packages.sh
source "$source_dir/scripts/packages.sh"
ensure_packages cmake g++ pkg-config libsdl2-dev libpng-dev librsvg2-bin dpkg-dev file \
  xvfb xdotool x11-utils x11-apps imagemagick lintian desktop-file-utils appstream
packages=(zirkovan zirkovan-headless)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "${2:-install ok installed}"; }
for package in "${packages[@]}"; do
  if installed "$package"; then
    echo "error: $package is installed already; this test would remove it" >&2
    exit 1
  fi
done

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
xvfb_pid='' game_pid=''
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  for package in "${packages[@]}"; do
    if installed "$package" installed; then dpkg -r "$package" >/dev/null; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

echo "== build the packages"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" >/dev/null
(cd "$build_dir" && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb="$build_dir/zirkovan_${version}_amd64.deb"
headless_deb="$build_dir/zirkovan-headless_${version}_amd64.deb"
for file in "$deb" "$headless_deb"; do [ -f "$file" ] || fail "no $file"; done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "no dependency on SDL2 found by dpkg-shlibdeps"
dpkg-deb -f "$headless_deb" Depends | grep -q libsdl2 && fail "the runner's package depends on SDL2"
dpkg-deb -x "$deb" "$work/unpacked"
dpkg-deb -x "$headless_deb" "$work/unpacked-headless"
file "$work/unpacked/usr/bin/zirkovan" | grep -q ', stripped' || fail "the game is not stripped"
file "$work/unpacked-headless/usr/bin/zirkovan-headless" | grep -q ', stripped' || fail "the runner is not stripped"
[ -e "$work/unpacked/usr/bin/zirkovan-headless" ] && fail "the game's package holds the runner"

echo "== check it with Debian's tools"
desktop-file-validate "$work/unpacked/usr/share/applications/io.github.zirkovan.Zirkovan.desktop" ||
  fail "desktop-file-validate found faults in the desktop entry"
appstreamcli validate --no-net "$work/unpacked/usr/share/metainfo/io.github.zirkovan.Zirkovan.metainfo.xml" ||
  fail "appstreamcli found faults in the metainfo"
# Errors and warnings fail the test; an override in the package says why.
lintian --pedantic --display-info --fail-on error,warning "$deb" "$headless_deb" || fail "lintian reports errors or warnings"

echo "== install them"
dpkg -i "$deb" "$headless_deb" >/dev/null
dpkg -L "${packages[@]}" | sort >"$work/files"
for path in /usr/bin/zirkovan /usr/bin/zirkovan-headless /usr/games/zirkovan \
  /usr/share/applications/io.github.zirkovan.Zirkovan.desktop \
  /usr/share/metainfo/io.github.zirkovan.Zirkovan.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/io.github.zirkovan.Zirkovan.svg \
  /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/io.github.zirkovan.Zirkovan.png \
  /usr/share/man/man6/zirkovan.6.gz /usr/share/man/man6/zirkovan-headless.6.gz \
  /usr/share/doc/zirkovan/{README.md,LICENSE,copyright,changelog.gz} \
  /usr/share/doc/zirkovan-headless/{copyright,changelog.gz}; do
  grep -qx "$path" "$work/files" || fail "dpkg -L does not list $path"
  [ -e "$path" ] || fail "$path is listed but not there"
done

echo "== run the installed game"
[ "$(/usr/bin/zirkovan --version)" = "zirkovan $version" ] || fail "--version says '$(/usr/bin/zirkovan --version)'"

# The menu as the installed headless machine draws it, once the start-up
# animation is over and the title has faded in.
(cd "$work" && /usr/bin/zirkovan-headless --shot 11s:menu.png --limit 11500ms >/dev/null 2>&1) || true
[ -f "$work/menu.png" ] || fail "the headless machine saved no picture of the menu"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(cat "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY

mkdir "$work/records"
/usr/bin/zirkovan --window --scale 1 --dir "$work/records" </dev/null >"$work/out" 2>"$work/err" &
game_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --class zirkovan | head -1) || fail "no window of class zirkovan"
xprop -id "$window" WM_CLASS | grep -q '"zirkovan"' || fail "window class: $(xprop -id "$window" WM_CLASS)"
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (64 x 64)' || fail "the window has no 64 x 64 icon"

menu=''
for _ in $(seq 80); do
  xwd -silent -id "$window" >"$work/window.xwd" 2>/dev/null || true
  if [ -s "$work/window.xwd" ] &&
    [ "$(compare -metric AE "xwd:$work/window.xwd" "$work/menu.png" null: 2>&1)" = 0 ]; then
    menu=yes
    break
  fi
  sleep 0.5
done
[ -n "$menu" ] || fail "the window never showed the menu"

# Up goes round to "konec", Enter chooses it.
xdotool key --delay 100 Up Return
status=''
for _ in $(seq 100); do
  if ! kill -0 "$game_pid" 2>/dev/null; then
    wait "$game_pid" && status=0 || status=$?
    break
  fi
  sleep 0.2
done
game_pid=''
[ "$status" = 0 ] || fail "the game did not quit with exit code 0 (status '${status:-still running}'): $(cat "$work/err")"

echo "== remove them"
dpkg -r "${packages[@]}" >/dev/null
for package in "${packages[@]}"; do
  installed "$package" 'installed\|config-files' && fail "$package is still known to dpkg"
done
while read -r path; do
  [ -d "$path" ] && continue
  [ -e "$path" ] || [ -L "$path" ] && fail "$path is left behind"
done <"$work/files"
echo "package test passed"
