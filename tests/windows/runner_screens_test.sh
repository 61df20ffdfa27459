#!/usr/bin/env bash
# The Windows runner under Wine against the Linux runner: for each run of the
# table both play the same keys from the same record file, and their screens
# (PNG), record files, standard output and exit codes must be the same bytes.
# Usage: runner_screens_test.sh LINUX_RUNNER WINDOWS_RUNNER
set -euo pipefail
# Wine's prefix is the build's, never ~/.wine.
: "${WINEPREFIX:?must name the Wine prefix of the Windows build}"
export WINEDEBUG=-all
linux="$1"
windows="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# name | record file before (hex bytes, "" for none) | the runner's options
runs=(
  "splash-menu-konec||--shot 3s:a.png --shot 9s:b.png --key 9500ms:Up --key 10s:Enter"
  "record-screen|20 03|--key 9s:Down --key 9500ms:Enter --shot 11s:a.png --key 12s:Space --key 13s:Up --key 13500ms:Enter"
  "game-to-its-end||--key 9s:Enter --shot 12s:a.png --shot 60s:b.png --shot end:c.png --limit 300s"
  "game-with-keys|01 00|--key 9s:Enter --key 11s:Left --key 12s:Up --key 13s:Right --key 15s:P --key 17s:P --shot 16s:a.png --key 20s:Esc --shot 21s:b.png --shot end:c.png --limit 60s"
)

failed=0
for run in "${runs[@]}"; do
  IFS='|' read -r name record options <<<"$run"
  for side in linux windows; do
    dir="$scratch/$name/$side"
    mkdir -p "$dir"
    if [ -n "$record" ]; then
      # shellcheck disable=SC2059,SC2086
      printf "$(printf '\\x%s' $record)" >"$dir/ZIRKOVAN.REK"
    fi
    # shellcheck disable=SC2086
    if [ "$side" = linux ]; then
      (cd "$dir" && "$linux" $options >stdout 2>log; echo $? >status) || true
    else
      (cd "$dir" && wine "$windows" $options >stdout 2>log; echo $? >status) || true
    fi
    # The runner's own last word ("exit code N"), not the Wine launcher's notes.
    tail -n 1 "$dir/log" >"$dir/stderr"
    rm "$dir/log"
  done
  left="$scratch/$name/linux"
  right="$scratch/$name/windows"
  if diff -r "$left" "$right" >/dev/null && [ -n "$(find "$left" -name '*.png')" ]; then
    echo "same: $name ($(cat "$left/status"), $(find "$left" -name '*.png' | wc -l) screens)"
  else
    echo "DIFFERENT: $name" >&2
    diff -r "$left" "$right" >&2 || true
    failed=1
  fi
done
exit "$failed"
