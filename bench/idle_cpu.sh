#!/usr/bin/env bash
# The window front end on a private X server (Xvfb):
#  1. idle: the real game waiting for a key in its main menu; CPU time of the
#     whole process (all threads) over a span, as a percentage of one core;
#  2. fades: the front-end probe fades its test screen in and out (100 steps
#     at delay 3 each); wall time of every fade.
# Goals: idle under 0.5 % of a core; every fade 0.26 to 0.29 s.
#
# Usage: bench/idle_cpu.sh [build-dir] [idle-seconds] [fade-rounds]
set -euo pipefail
# shellcheck source=bench/xvfb_cpu.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_cpu.sh"

build=${1:-build/frontends}
idle_seconds=${2:-10}
fade_rounds=${3:-5}
game=$(realpath -m "$build/zirkovan")
probe=$(realpath -m "$build/tests/e2e/zk-frontend-probe")

need_tools "apt-get install xvfb xdotool" Xvfb xdotool
need_binaries "cmake --build $build --target zirkovan zk-frontend-probe" "$game" "$probe"

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() { stop_bench_processes "$work" "$game_pid" "$xvfb_pid"; }
trap cleanup EXIT

start_xvfb "$work" 1600x1200

echo "== idle in the main menu's key wait ($idle_seconds s, display $DISPLAY)"
# The window opens as at a first start, whatever a player left (XDG_STATE_HOME).
(cd "$work" && XDG_STATE_HOME="$work/state" exec "$game" >/dev/null) &
game_pid=$!
xdotool search --sync --onlyvisible --name '^Zirkovan$' >/dev/null
sleep 1
xdotool key --delay 4 space  # hurries the splash; the key is dropped after it
sleep 3                      # graphics start, the title screen fades in
cpu_span "$game_pid" "$idle_seconds"
threads=$(thread_count "$game_pid")
rss=$(awk '/VmRSS/ {print $2 " " $3}' /proc/"$game_pid"/status)
hz=$(getconf CLK_TCK)
awk -v ns="$span_ns" -v ticks="$span_ticks" -v hz="$hz" -v s="$idle_seconds" \
    -v threads="$threads" -v rss="$rss" 'BEGIN {
  pct = ns / (s * 1e9) * 100
  printf "cpu %.3f %% of one core (%.1f ms in %d s; utime+stime %d ticks of 1/%d s); %d threads, RSS %s\n",
         pct, ns / 1e6, s, ticks, hz, threads, rss
  printf "idle goal (< 0.5 %%): %s\n", pct < 0.5 ? "met" : "MISSED"
}'
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=

echo "== fades of 100 steps at delay 3 ($fade_rounds in, $fade_rounds out)"
"$probe" fade "$fade_rounds" | tee "$work/fades"
awk '/^fade/ { n++; t = $3; if (t < min || n == 1) min = t; if (t > max || n == 1) max = t; sum += t;
               if (t < 0.26 || t > 0.29) bad++ }
     END { printf "fades %d: min %.4f s, mean %.4f s, max %.4f s; goal 0.26..0.29 s: %s\n",
                  n, min, sum / n, max, bad ? "MISSED" : "met" }' "$work/fades"
