#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything with the
# default preset and runs every test. The exit status is the tests' result.
# Tests run in parallel, one per CPU (CTEST_PARALLEL_LEVEL, when set, says how
# many); those that judge time are marked to run alone.
#   scripts/test.sh                  install, build and test
#   scripts/test.sh --install-only   install what they need, and stop
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"

ensure_packages cmake g++ pkg-config libsdl2-dev libpng-dev librsvg2-bin libgtest-dev libgmock-dev libx11-dev \
  xvfb xdotool x11-apps x11-xkb-utils openbox tmux dbus-x11 dbus-daemon dbus-bin xterm kitty zlib1g-dev strace
[ "${1:-}" = --install-only ] && exit 0
cd "$root"
cmake --preset default
cmake --build --preset default -j "$(nproc)"
ctest --preset default -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
