# shellcheck shell=bash
# Shared by bench/cpu.sh and bench/idle_cpu.sh (source it): a private X
# server for the window, the CPU time of a process, and the clean-up of
# both. Nothing runs until a function is called.

# need_tools HINT TOOL...: ends the script (status 2) when a tool is missing.
need_tools() {
  local hint=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "needs $tool ($hint)" >&2; exit 2; }
  done
}

# need_binaries HINT FILE...: ends the script (status 2) when one is not built.
need_binaries() {
  local hint=$1 binary
  shift
  for binary in "$@"; do
    [ -x "$binary" ] || { echo "missing $binary: $hint" >&2; exit 2; }
  done
}

# start_xvfb WORK SCREEN: Xvfb at SCREEN (WxH, 24-bit) on a display number it
# picks itself, so runs can go side by side; sets DISPLAY and xvfb_pid.
start_xvfb() {
  local number
  mkfifo "$1/display"
  Xvfb -displayfd 3 -screen 0 "${2}x24" -nolisten tcp -noreset 3>"$1/display" >/dev/null 2>&1 &
  # shellcheck disable=SC2034  # for the sourcing script's clean-up
  xvfb_pid=$!
  read -r number <"$1/display"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_RENDER_DRIVER
}

# The process's utime+stime (all threads) in clock ticks.
stat_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }

# The scheduler's count of the process's CPU time in nanoseconds, summed over
# its threads: finer than the ticks.
sched_ns() {
  local total=0 t run
  for t in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$t" 2>/dev/null && total=$((total + run))
  done
  echo "$total"
}

now_ns() { date +%s%N; }

# cpu_span PID SECONDS: sleeps SECONDS and sets what PID used meanwhile:
# span_ticks (as stat_ticks counts), span_ns (as sched_ns counts) and the
# wall time span_wall_ns.
cpu_span() {
  local t0 n0 w0 t1 n1 w1
  t0=$(stat_ticks "$1"); n0=$(sched_ns "$1"); w0=$(now_ns)
  sleep "$2"
  t1=$(stat_ticks "$1"); n1=$(sched_ns "$1"); w1=$(now_ns)
  # shellcheck disable=SC2034  # for the sourcing script
  span_ticks=$((t1 - t0)) span_ns=$((n1 - n0)) span_wall_ns=$((w1 - w0))
}

thread_count() {
  local t n=0
  for t in /proc/"$1"/task/*; do
    [ -e "$t" ] && n=$((n + 1))
  done
  echo "$n"
}

# stop_bench_processes WORK PID...: kills the processes still named (empty
# names are skipped), reaps them and removes WORK. For an EXIT trap.
stop_bench_processes() {
  local work=$1 pid
  shift
  for pid in "$@"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
