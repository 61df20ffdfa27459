#!/usr/bin/env bash
# The checks that read the sources without running them: formatting
# (clang-format, the project's .clang-format), shell scripts (shellcheck),
# the layers' includes (scripts/include_layers.sh) and clang-tidy
# (.clang-tidy) over the sources, with the default build's
# compile_commands.json. Every check runs; the exit status says whether all
# of them were clean. Rerun it after a merge.
#
# Usage: scripts/lint.sh [build-dir]   (default build/default; configured with
#                                      the default preset when missing)
#        scripts/lint.sh --install-only  install what it needs, and stop
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"
cd "$root" || exit 1
build=${1:-build/default}

ensure_packages clang-format clang-tidy shellcheck cmake g++ pkg-config libsdl2-dev libpng-dev libgtest-dev \
  libgmock-dev
[ "$build" = --install-only ] && exit 0

# The tracked files, or every file when this is no git checkout.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- '*.cpp' '*.hpp'
  else
    find src tests bench -name node_modules -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print
  fi
}

failed=()

echo "==> clang-format"
mapfile -t files < <(sources)
if ! clang-format --dry-run --Werror "${files[@]}"; then failed+=(clang-format); fi

echo "==> shellcheck"
if ! shellcheck scripts/*.sh bench/*.sh cmake/*.sh tests/scripts/*.sh .ci/run; then failed+=(shellcheck); fi

echo "==> include layers"
if ! scripts/include_layers.sh; then failed+=(include-layers); fi

echo "==> clang-tidy"
if [ ! -f "$build/compile_commands.json" ]; then
  cmake --preset default -B "$build" >/dev/null || failed+=(configure)
fi
# The sources the default build compiles (the browser's front end needs the
# Emscripten toolchain and is checked by its own build).
tidy_log=$(mktemp)
if ! run-clang-tidy -p "$build" -quiet -j "$(nproc)" "$root/src/" >"$tidy_log" 2>&1 ||
  grep -qE '(warning|error):' "$tidy_log"; then
  grep -E -A3 '(warning|error):' "$tidy_log"
  failed+=(clang-tidy)
fi
rm -f "$tidy_log"

if [ ${#failed[@]} -gt 0 ]; then
  echo "==> lint failed: ${failed[*]}"
  exit 1
fi
echo "==> lint clean: clang-format, shellcheck, include layers, clang-tidy"
