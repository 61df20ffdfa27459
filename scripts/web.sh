#!/usr/bin/env bash
# The browser version: installs what is missing (Emscripten, Chromium, the
# test driver), builds the page with the web preset into build/web
# (zirkovan.html, zirkovan.js, zirkovan.wasm, the service worker zirkovan-sw.js,
# manifest.webmanifest and the icons) and runs its tests in Chromium.
#   scripts/web.sh           build and test; the exit status is the tests' result
#   scripts/web.sh --build   build only
#   scripts/web.sh --install-only   install what the build and the tests need, and stop
#   scripts/web.sh --serve   build, then serve the page on http://127.0.0.1:8000/
#   scripts/web.sh --tests FILE...   run these test files of tests/frontends/browser,
#                            one at a time, on the page and runner built already
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"

mode="test"
case "${1:-}" in
  "") ;;
  --build) mode=build ;;
  --install-only) mode=install ;;
  --serve) mode=serve ;;
  --tests)
    shift
    [ $# -gt 0 ] || { echo "usage: $0 --tests FILE..." >&2; exit 2; }
    cd "$root/tests/frontends/browser"
    exec node --test --test-concurrency=1 "$@"
    ;;
  *)
    echo "usage: $0 [--build | --serve | --install-only | --tests FILE...]" >&2
    exit 2
    ;;
esac

ensure_packages cmake make emscripten chromium librsvg2-bin brotli
command -v node >/dev/null 2>&1 || ensure_packages nodejs npm
cd "$root"
if [ ! -f tests/frontends/browser/node_modules/playwright-core/package.json ]; then
  npm ci --prefix tests/frontends/browser --no-audit --no-fund
fi
[ "$mode" = install ] && exit 0

cmake --preset web
cmake --build --preset web -j "$(nproc)"
if [ "$mode" = test ]; then
  # The headless runner says what the page should show for the same keys.
  [ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)" --target zirkovan-headless
fi
total=0
# The page without its icons: what a visit loads.
for file in build/web/zirkovan.html build/web/zirkovan.js build/web/zirkovan.wasm build/web/zirkovan-sw.js \
  build/web/manifest.webmanifest; do
  size=$(stat -c %s "$file")
  total=$((total + size))
  printf '%8d  %s\n' "$size" "$file"
done
printf '%8d  bytes in all, without the icons\n' "$total"
gzipped=0
for file in build/web/zirkovan.html build/web/zirkovan.js build/web/zirkovan.wasm build/web/zirkovan-sw.js \
  build/web/manifest.webmanifest; do
  gzipped=$((gzipped + $(stat -c %s "$file.gz")))
done
printf '%8d  bytes gzipped (the .gz beside each)\n' "$gzipped"

case "$mode" in
  # One file at a time (package.json): the game's pace is measured in one of them.
  test) npm test --prefix tests/frontends/browser ;;
  serve) node tests/frontends/browser/server.mjs build/web 8000 ;;
  build) ;;
esac
