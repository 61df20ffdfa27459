#!/usr/bin/env bash
# The game's window under Wine, as a player gets it: the zip unpacked into a
# fresh folder, a fresh Wine prefix, an X server of its own (Xvfb) and Wine's
# own desktop (without a window manager a closing window takes seconds).
# The exit statuses are the game's own: Wine passes them on.
#   1. the menu's pixels at --scale 1 are the headless runner's menu;
#   2. keys play a game and "konec" quits with 0, recorded with
#      --record-input; the recording replays in the Linux runner to the same
#      final screen and exit code;
#   3. Ctrl+C in a game ends the program with 255;
#   4. a recorded game (tests/support/whole_game.rec) replays to its end, and
#      every picture the window presented (its picture trace) is one the
#      Linux runner shows at a halt of the same replay.
# Usage: window_test.sh BUILD_DIR LINUX_RUNNER
set -euo pipefail
build="$1"
linux="$2"
whole_game="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/support/whole_game.rec"
# shellcheck source=tests/windows/wine_session.sh
source "$(dirname "$0")/wine_session.sh"

# The zip, unpacked.
(cd "$build" && cpack -G ZIP -B "$scratch/zips" >/dev/null)
mkdir "$scratch/game"
unzip -q "$scratch/zips/zirkovan-"[0-9]*"-windows-x64.zip" -d "$scratch/game"

wine_session_start

# Starts the game in the unpacked folder; its exit status goes to $1.
start_game() {
  local status="$1"
  shift
  (
    cd "$scratch/game"
    set +e
    wine zirkovan.exe --scale 1 "$@" >"$scratch/out" 2>&1
    echo $? >"$status"
  ) &
  window=$(xdotool search --sync --onlyvisible --name '^Zirkovan$' | head -1)
  [ -n "$window" ] || fail "no window"
  xdotool windowfocus "$window"
}

same_pixels() {
  local differ
  differ=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "$3: $differ pixels differ"
}

wait_status() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "the game did not end; it printed: $(cat "$scratch/out" 2>/dev/null)"
}

# 1 and 2: the menu, a game, konec.
start_game "$scratch/status1" --record-input "$scratch/game/run.rec"
sleep 1
xdotool key Return # hurries the title
sleep 2
grab "$scratch/window-menu.png"
"$linux" --key 1s:Enter --shot 3s:"$scratch/headless-menu.png" --limit 4s >/dev/null 2>&1 || true
same_pixels "$scratch/window-menu.png" "$scratch/headless-menu.png" "the window's menu against the runner's"
echo "menu: the same pixels as the runner's"
xdotool key Return # Start!
sleep 1
grab "$scratch/window-game.png"
if compare -metric AE "$scratch/window-game.png" "$scratch/headless-menu.png" null: 2>/dev/null; then
  fail "Enter in the menu started no game"
fi
xdotool key Left
sleep 1
xdotool key Up
sleep 2
xdotool key Escape # ends the game, unless it ended already
sleep 2
xdotool key space # leaves a record screen, if the game made one
sleep 1
# Up through the menu until "konec" is chosen, as the runner shows it.
"$linux" --key 9s:Up --shot 10s:"$scratch/headless-konec.png" --limit 11s >/dev/null 2>&1 || true
for _ in 1 2 3 4 5; do
  grab "$scratch/window-last.png"
  compare -metric AE "$scratch/window-last.png" "$scratch/headless-konec.png" null: 2>/dev/null && break
  xdotool key Up
  sleep 1
done
same_pixels "$scratch/window-last.png" "$scratch/headless-konec.png" "the menu at konec against the runner's"
xdotool key Return # konec
wait_status "$scratch/status1"
[ "$(cat "$scratch/status1")" = 0 ] || fail "konec gave $(cat "$scratch/status1")"
echo "konec: exit status 0, $(grep -c '^key ' "$scratch/game/run.rec") keys recorded"

set +e
# The screen a few ticks before the last key (konec's Enter), which the
# window showed last: at the end the program is back in text mode.
last=$(grep '^key ' "$scratch/game/run.rec" | tail -1 | cut -d ' ' -f 2)
"$linux" --script "$scratch/game/run.rec" --shot "$((last - 5))t:$scratch/replayed-last.png" >/dev/null \
  2>"$scratch/replay.log"
replayed=$?
set -e
[ "$replayed" = 0 ] || fail "the replay in the Linux runner ended with $replayed: $(cat "$scratch/replay.log")"
same_pixels "$scratch/window-last.png" "$scratch/replayed-last.png" "the window's last screen against the replay's"
echo "replayed in the Linux runner: exit status 0, the same last screen"

# 3: Ctrl+C in a game, once the game is seen to have started (a Return
# typed while the menu fades in is dropped, and Ctrl+C in the menu would
# test nothing of a game).
start_game "$scratch/status2"
sleep 1
xdotool key Return # hurries the title
sleep 2            # the menu faded in: it drops keys typed before
xdotool key Return # Start!
sleep 1
grab "$scratch/window-game2.png"
if compare -metric AE "$scratch/window-game2.png" "$scratch/headless-menu.png" null: 2>/dev/null; then
  fail "Enter in the menu started no game before Ctrl+C"
fi
# Ctrl held first, as a player does, not both keys within microseconds:
# under load, once, the game went on after such a Ctrl+C.
xdotool keydown ctrl
sleep 0.2
xdotool key c
sleep 0.2
xdotool keyup ctrl
wait_status "$scratch/status2"
[ "$(cat "$scratch/status2")" = 255 ] || fail "Ctrl+C gave $(cat "$scratch/status2")"
echo "Ctrl+C: exit status 255"

# 4: the whole game replayed, every picture presented one shown at a halt.
cp "$whole_game" "$scratch/game/whole.rec"
"$linux" --dir "$scratch" --script "$whole_game" --halt-pictures "$scratch/halts" >/dev/null 2>&1 ||
  fail "the Linux runner did not replay the whole game"
(
  cd "$scratch/game"
  set +e
  ZIRKOVAN_TRACE_PICTURES=presented wine zirkovan.exe --scale 1 --replay whole.rec >"$scratch/out" 2>&1
  echo $? >"$scratch/status3"
)
[ "$(cat "$scratch/status3")" = 0 ] || fail "the replay gave $(cat "$scratch/status3"): $(cat "$scratch/out")"
tr -d '\r' <"$scratch/game/presented" >"$scratch/presented" # written as Windows text
presented=$(wc -l <"$scratch/presented")
distinct=$(sort -u "$scratch/presented" | wc -l)
[ "$distinct" -gt 50 ] || fail "only $distinct pictures presented"
half=$(grep -cvxF -f "$scratch/halts" "$scratch/presented" || true)
[ "$half" = 0 ] || fail "$half of $presented pictures presented were never shown at a halt"
echo "whole game: $presented pictures presented ($distinct different), every one shown at a halt"
