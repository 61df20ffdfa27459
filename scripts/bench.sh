#!/usr/bin/env bash
# Builds the bench preset (build/bench) and runs every benchmark, each
# printing its figures beside the bound it is measured against:
#   drawing (Google Benchmark), a 1000-step game in virtual time,
#   instructions per game step (callgrind), the pace on the real clock,
#   CPU under Xvfb beside a busy wait, start-up, key to screen, memory and
#   the window's CPU on replayed games and fades beside a bare SDL2 program,
#   and the browser page's CPU in Chromium.
# docs/PERFORMANCE.md explains the figures.
#
# Usage: scripts/bench.sh [--quick]
#   --quick  a few seconds for each benchmark, for CI: checks that every one
#            still runs, without judging its times; the benchmarks then run
#            side by side (each on its own X server where it needs one), and
#            each one's output is shown whole when it ends.
# Exits non-zero when a benchmark cannot run or its run did not go as
# planned; never because of a time.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: scripts/bench.sh [--quick]" >&2; exit 2 ;;
esac

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target zirkovan zk-bench-pace zk-bench-draw zk-bench-virtual \
  zk-bench-step zk-bench-busy zk-bench-terminal zk-bench-terminal-picture zirkovan-headless >/dev/null
build=build/bench
bin=$build/bench
failed=()
have() { command -v "$1" >/dev/null; }
section() { printf '\n== %s\n' "$1"; }
run() {  # run NAME COMMAND...: runs it, notes a failure and goes on
  local name=$1
  shift
  if ! "$@"; then
    echo "!! $name failed"
    failed+=("$name")
  fi
}

section "machine"
echo "$(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "$quick" = 1 ]; then min_time=0.05; else min_time=1; fi
# Built before any benchmark runs, since the quick pass runs them side by side.
startup_built=0
if have Xvfb && cmake --build --preset bench --target zk-bench-startup zk-bench-floor zk-bench-records >/dev/null 2>&1
then
  startup_built=1
fi

bench_drawing() {
  section "drawing (Google Benchmark, time per operation)"
  run drawing "$bin/zk-bench-draw" --benchmark_min_time="$min_time"
}

bench_virtual() {
  section "virtual time: a scripted game of 1000 steps on the headless machine (goal: well under 200 ms)"
  run virtual "$bin/zk-bench-virtual" --benchmark_min_time="$min_time"
}

bench_instructions() {
  section "instructions per game step (callgrind; two games that differ only in length)"
  if have valgrind; then
    if [ "$quick" = 1 ]; then short=20 long=60; else short=100 long=300; fi
    if plan=$("$bin/zk-bench-step" --find "$long"); then
      read -r -a plan_args <<<"$plan"  # a list of arguments
      countSteps() {  # the step's own work: inside PlayFrame, less its wait
        local n=$1
        valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no \
          --toggle-collect='*PlayFrame*' --toggle-collect='WaitTimer*' \
          "$bin/zk-bench-step" --steps "$n" "${plan_args[@]}" 2>&1 | awk '/Collected :/ {print $NF}'
      }
      countAll() {
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin/zk-bench-step" --steps "$1" "${plan_args[@]}" 2>&1 |
          awk '/Collected :/ {print $NF}'
      }
      own_s=$(countSteps "$short"); own_l=$(countSteps "$long")
      all_s=$(countAll "$short"); all_l=$(countAll "$long")
      if [ -n "$own_s" ] && [ -n "$own_l" ] && [ -n "$all_s" ] && [ -n "$all_l" ]; then
        echo "game: $plan, $short and $long steps"
        awk -v os="$own_s" -v ol="$own_l" -v as="$all_s" -v al="$all_l" -v s="$short" -v l="$long" 'BEGIN {
          printf "one step, its own work (drawing, keys, the body list): %.0f instructions\n", (ol - os) / (l - s)
          printf "one step with its 74 timer ticks delivered (virtual clock): %.0f instructions\n", (al - as) / (l - s)
        }'
      else
        echo "!! callgrind gave no counts"
        failed+=(callgrind)
      fi
    else
      failed+=(callgrind)
    fi
  else
    echo "skipped: needs valgrind (apt-get install valgrind)"
  fi
}

bench_pace() {
  section "pace on the real clock (steps, fades, the fade before quitting)"
  if [ "$quick" = 1 ]; then run pace "$bin/zk-bench-pace" --quick; else run pace "$bin/zk-bench-pace"; fi
}

bench_xvfb_cpu() {
  section "CPU under Xvfb beside a busy wait"
  if have Xvfb && have xdotool && have xwd; then
    if [ "$quick" = 1 ]; then
      run cpu bench/cpu.sh "$build" 2
    else
      run cpu bench/cpu.sh "$build" 10 1600x1200
      run cpu-1x bench/cpu.sh "$build" 10 800x600
    fi
  else
    echo "skipped: needs Xvfb, xdotool and xwd (apt-get install xvfb xdotool x11-apps)"
  fi
}

bench_hostile() {
  section "hostile standard input (terminal front end) and the runner's keys"
  # The quick pass leaves it to the end-to-end tests, which feed the same inputs.
  if [ "$quick" = 1 ]; then
    echo "skipped in the quick pass: tests/e2e's HostileInputTest feeds the same inputs"
  else
    run hostile bench/hostile_input.sh "$build"
  fi
}

bench_terminal() {
  section "terminal pictures: bytes and CPU in the menu and during a game, per mode"
  if [ "$quick" = 1 ]; then spans=(2 1); else spans=(20 5); fi  # seconds of a game, of the idle menu
  run terminal "$bin/zk-bench-terminal" "$build/zirkovan" "${spans[@]}"
  run terminal-picture "$bin/zk-bench-terminal-picture" --benchmark_min_time="$min_time"
}

# zk-bench-startup on an X server of its own, whose screen it reads from the
# server's file of it (key to screen): startup_on_display NAME ARG...
startup_on_display() {
  local name=$1 display xvfb screen
  shift
  display=$(mktemp -u)
  screen=$(mktemp -d)
  mkfifo "$display"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset -fbdir "$screen" 3>"$display" >/dev/null 2>&1 &
  xvfb=$!
  read -r number <"$display"
  rm -f "$display"
  run "$name" env DISPLAY=":$number" "$bin/zk-bench-startup" --screen-file "$screen/Xvfb_screen0" "$@" \
    "$build/zirkovan" "$bin/zk-bench-floor"
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$screen"
}

bench_startup() {
  section "start-up, key to screen, memory and the window's CPU under Xvfb, beside a bare SDL2 program"
  if [ "$startup_built" = 1 ]; then
    work=$(mktemp -d)
    # The runs the window's CPU is measured on: a long game, games that die, fades.
    if [ "$quick" = 1 ]; then records=(--steps 40 --games 1 --rounds 1); else records=(); fi
    if ! "$bin/zk-bench-records" "${records[@]}" "$work/records"; then failed+=(records); fi
    if [ "$quick" = 1 ]; then
      # Nothing is judged: the window's CPU runs beside the other parts, each
      # shown whole when it ends.
      startup_on_display startup-cpu --quick --cpu-only --records "$work/records" >"$work/cpu.log" 2>&1 &
      local cpu=$!
      startup_on_display startup --quick
      wait "$cpu" || true
      cat "$work/cpu.log"
      if grep -q '^!! startup-cpu failed' "$work/cpu.log"; then failed+=(startup-cpu); fi
    else
      startup_on_display startup --records "$work/records"
    fi
    rm -rf "$work"
  else
    echo "skipped: needs Xvfb, SDL2 and the X11 and XTest headers (apt-get install xvfb libx11-dev libxtst-dev)"
  fi
}

bench_browser() {
  section "the browser page's CPU in Chromium, beside a static page and an empty animation-frame loop"
  # Some 8 minutes for five runs; the quick pass leaves it out. scripts/web.sh builds the page.
  if [ "$quick" = 1 ]; then
    echo "skipped in the quick pass: five runs of four states take minutes"
  elif [ -f build/web/zirkovan.html ] && [ -f tests/frontends/browser/node_modules/playwright-core/package.json ]; then
    run browser node bench/web_cpu.mjs build/web 5 10
  else
    echo "skipped: no page in build/web or no test driver (scripts/web.sh --build, npm ci --prefix tests/frontends/browser)"
  fi
}

benches=(drawing virtual instructions pace xvfb_cpu hostile terminal startup browser)
if [ "$quick" = 1 ]; then
  # Side by side, each into its own log, shown whole in turn; a benchmark's
  # failures reach the list through a file, from its subshell (whose list
  # starts empty: nothing has run yet).
  logs=$(mktemp -d)
  trap 'rm -rf "$logs"' EXIT
  declare -A pids=()
  for name in "${benches[@]}"; do
    (
      begun=$SECONDS
      "bench_$name"
      echo "==> bench $name: $((SECONDS - begun)) s"
      if [ ${#failed[@]} -gt 0 ]; then echo "${failed[*]}" >"$logs/$name.failed"; fi
    ) >"$logs/$name" 2>&1 &
    pids[$name]=$!
  done
  for name in "${benches[@]}"; do
    wait "${pids[$name]}" || echo "${name}" >>"$logs/$name.failed"
    cat "$logs/$name"
    if [ -f "$logs/$name.failed" ]; then read -r -a more <"$logs/$name.failed" && failed+=("${more[@]}"); fi
  done
else
  for name in "${benches[@]}"; do "bench_$name"; done
fi

echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmarks that did not run: ${failed[*]}"
  exit 1
fi
echo "all benchmarks ran"
