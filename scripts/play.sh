#!/usr/bin/env bash
# Builds the game (release) and starts it with the options given. The record
# file ZIRKOVAN.REK is kept in the directory this script is started from.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"

ensure_packages cmake g++ pkg-config libsdl2-dev libpng-dev librsvg2-bin
(
  cd "$root"
  cmake --preset release >/dev/null
  cmake --build --preset release --target zirkovan -j "$(nproc)"
)
exec "$root/build/release/zirkovan" "$@"
