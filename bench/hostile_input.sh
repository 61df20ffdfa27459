#!/usr/bin/env bash
# The terminal front end under hostile standard input, and the headless
# runner's key handling:
#  1. the game with standard input /dev/null, closed, /dev/zero and a 50 MB
#     file of bytes that are no keys: wall time, CPU, peak memory, status;
#  2. the stop signal during that flood: the time from SIGTERM to the end;
#  3. the runner with 20 000 to 160 000 scripted keys: its run time.
# Goals: peak memory about that of an idle run, CPU under 0.05 s over the
# splash, the end within 0.1 s of the signal, run time in proportion to keys.
#
# Usage: bench/hostile_input.sh [build-dir]
set -euo pipefail

build=$(realpath -m "${1:-build/bench}")
game=$build/zirkovan
runner=$build/zirkovan-headless
for binary in "$game" "$runner"; do
  [ -x "$binary" ] || { echo "missing $binary: cmake --build $build --target zirkovan zirkovan-headless" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

measure() {  # measure NAME: the game with the standard input given by the caller's redirection
  local name=$1
  env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/time -f "$name %e s wall, %U+%S s CPU, %M KB peak, status %x" \
    "$game" >/dev/null 2>>"$work/times" || true
}
: >"$work/times"
measure /dev/null </dev/null
measure closed <&-
measure /dev/zero </dev/zero
awk 'BEGIN { s = "\303\251"; for (i = 0; i < 14; i++) s = s s; for (i = 0; i < 1600; i++) printf "%s", s }' \
  >"$work/no-keys"  # 52 MB of a letter beyond ASCII: no key at all
{ measure "50 MB, SIGTERM after 2 s" <"$work/no-keys"; } &
sleep 2
game_pid=$(pgrep -n -f "^$game\$" || true)
if [ -n "$game_pid" ]; then
  start=$(date +%s%N)
  kill -TERM "$game_pid"
  while kill -0 "$game_pid" 2>/dev/null; do sleep 0.001; done
  end=$(date +%s%N)
fi
wait
grep -v '^Command' "$work/times"
[ -n "${game_pid:-}" ] && awk -v ns="$((end - start))" 'BEGIN { printf "SIGTERM to end during the flood: %.1f ms\n", ns / 1e6 }'

for keys in 20000 40000 80000 160000; do
  awk -v n="$keys" 'BEGIN { for (i = 0; i < n; i++) printf "%dms x\n", i * 800000 / n }' >"$work/keys"
  /usr/bin/time -f "runner, $keys keys over 800 s in the menu: %e s" "$runner" --script "$work/keys" \
    --limit 800s >/dev/null 2>"$work/runner" || true
  grep runner "$work/runner"
done
