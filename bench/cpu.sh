#!/usr/bin/env bash
# CPU time of the real game binary in the window on a private X server
# (Xvfb), in three states, each over the same span, beside a reference that
# waits the way a DOS program does (spinning on the clock):
#   1. the reference, zk-bench-busy, spinning for the span;
#   2. the game idle in its main menu, waiting for a key;
#   3. idle on the record screen;
#   4. during a game: the caterpillar turns back and forth between two
#      cells (a two-cell caterpillar may), one arrow key per step.
# CPU is the process's utime+stime from /proc/<pid>/stat (all its threads),
# in clock ticks, as a percentage of one core; the scheduler's nanosecond
# count (/proc/<pid>/task/*/schedstat) is shown beside it, being finer.
# Goals: menu idle under 0.5 %, a game under 2 %.
#
# Usage: bench/cpu.sh [build-dir] [seconds] [screen WxH]
set -euo pipefail
# shellcheck source=bench/xvfb_cpu.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_cpu.sh"

build=${1:-build/bench}
seconds=${2:-10}
# The X screen: 1600x1200 opens the window at twice 640 x 480, 800x600 at once.
screen=${3:-1600x1200}
game=$(realpath -m "$build/zirkovan")
busy=$(realpath -m "$build/bench/zk-bench-busy")

need_tools "apt-get install xvfb xdotool x11-apps" Xvfb xdotool xwd
need_binaries "cmake --build --preset bench" "$game" "$busy"

work=$(mktemp -d)
xvfb_pid=
game_pid=
keys_pid=
cleanup() { stop_bench_processes "$work" "$keys_pid" "$game_pid" "$xvfb_pid"; }
trap cleanup EXIT

start_xvfb "$work" "$screen"
hz=$(getconf CLK_TCK)

# measure LABEL PID: CPU of PID over the span, printed and kept in $work/LABEL.
measure() {
  local label=$1
  cpu_span "$2" "$seconds"
  awk -v label="$label" -v ticks="$span_ticks" -v hz="$hz" -v ns="$span_ns" -v wall="$span_wall_ns" 'BEGIN {
    stat = ticks / hz / (wall / 1e9) * 100; sched = ns / wall * 100
    printf "%-14s %8.3f %% of one core (utime+stime %d ticks of 1/%d s in %.2f s; scheduler %.1f ms, %.3f %%)\n",
           label, stat, ticks, hz, wall / 1e9, ns / 1e6, sched
    print stat > "/dev/stderr"
  }' 2>"$work/$label"
}

echo "CPU over $seconds s each, display $DISPLAY (${screen}), $(nproc) CPUs"
"$busy" $((seconds + 1)) >/dev/null &
busy_pid=$!
sleep 0.2
measure busy-wait "$busy_pid"
wait "$busy_pid"

# The window opens as at a first start, whatever a player left (XDG_STATE_HOME).
(cd "$work" && XDG_STATE_HOME="$work/state" exec "$game" >/dev/null 2>&1) &
game_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Zirkovan$' | head -n 1)
sleep 1
xdotool key space  # hurries the splash; the key is dropped after it
sleep 3            # graphics start, the title screen fades in
measure menu "$game_pid"

xdotool key Down
sleep 0.3
xdotool key Return  # "rekord"
sleep 1
measure record "$game_pid"
xdotool key Return  # back to the title screen, "Start!" chosen again
sleep 1.5

# A game: Down first (the start heading is up), then up and down in turn,
# one key per step of 203.17 ms. Three keys go ahead, so the buffer never
# runs dry when a key comes a little late; one key is read per step.
xdotool key Return
sleep 0.35
xdotool key Down Up Down
keys=()
for ((i = 0; i < (seconds + 3) * 5 / 2 + 1; i++)); do keys+=(Up Down); done
xdotool key --delay 203 "${keys[@]}" &
keys_pid=$!
sleep 1.2  # the garden fades in, the first step comes
measure game "$game_pid"
# Still playing? The caterpillar moves between its two cells every step,
# so three pictures 0.3 s apart cannot all be the same.
shots=()
for i in 1 2 3; do
  shots+=("$(xwd -silent -id "$window" | md5sum | cut -c1-32)")
  sleep 0.3
done
if [ "${shots[0]}" = "${shots[1]}" ] && [ "${shots[1]}" = "${shots[2]}" ]; then
  alive="NO (the screen stood still: the caterpillar died early, this figure is not a game's)"
else
  alive=yes
fi
echo "game still running after the span: $alive"
peak=$(awk '/VmHWM/ {print $2 " " $3}' /proc/"$game_pid"/status)
threads=$(thread_count "$game_pid")
echo "game process: peak RSS $peak, $threads threads"
kill "$keys_pid" 2>/dev/null || true
wait "$keys_pid" 2>/dev/null || true
keys_pid=
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=

awk -v busy="$(cat "$work/busy-wait")" -v menu="$(cat "$work/menu")" -v record="$(cat "$work/record")" \
    -v game="$(cat "$work/game")" -v alive="$alive" 'BEGIN {
  printf "menu idle goal (< 0.5 %%): %s; game goal (< 2 %%): %s\n",
         menu < 0.5 ? "met" : "MISSED", (game < 2 && alive == "yes") ? "met" : "MISSED"
  if (busy > 0)
    printf "against the busy wait: menu %.4f, record screen %.4f, game %.4f of its CPU time\n",
           menu / busy, record / busy, game / busy
}'
