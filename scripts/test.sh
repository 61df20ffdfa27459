#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything with the
# default preset and runs every test. The exit status is the tests' result.
# CTEST_PARALLEL_LEVEL, when set, runs that many tests at once.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"

ensure_packages cmake g++ pkg-config libsdl2-dev libpng-dev librsvg2-bin libgtest-dev libgmock-dev libbenchmark-dev \
  xvfb xdotool x11-apps x11-xkb-utils openbox imagemagick tmux clang-format dbus-x11 dbus-daemon dbus-bin
cd "$root"
cmake --preset default
cmake --build --preset default -j "$(nproc)"
ctest --preset default
