#!/usr/bin/env bash
# Hostile input for the game, outside the default test suite (it runs for
# minutes): floods of random keys through the headless runner built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then a libFuzzer target
# for every parser (built with clang, ASan and UBSan):
#   headless        the whole game on the headless machine (keys, start time, record file)
#   run-script      input records and the headless runner's scripts
#   terminal-input  the terminal's replies to its queries and its key decoder
#   user-dirs       user-dirs.dirs, for the pictures folder
#   options         the game's command line
#   settings        the settings file (zirkovan.conf)
# Each starts from its corpus in tests/fuzz/corpus/NAME (kept in the tree) and
# adds what it finds to build/fuzz/corpus/NAME.
#
# Usage: scripts/fuzz.sh [--smoke] [--floods N] [--minutes M] [--parallel P] [--only NAME]... [--jobs J]
#                        [--build-only]
#   --smoke       a short run for CI: 20 floods and 30 s of each fuzzer, all at once
#   --floods N    sanitized runner runs with random keys (default 400)
#   --minutes M   how long each fuzzer runs (default 10; 0 skips them)
#   --parallel P  fuzzers running at once (default 4)
#   --only NAME   only this fuzzer (repeatable)
#   --jobs J      build jobs (default 6)
#   --build-only  build the fuzzers (build/fuzz), and stop
# The floods run beside the fuzzers, on a core of their own.
# Findings (the inputs that failed) go to build/fuzz/findings/; the exit
# status is 1 when there are any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"

all_fuzzers=(headless run-script terminal-input user-dirs options settings)
fuzzers=()
floods=400
fuzz_seconds=600
parallel=4
jobs=6
build_only=0
usage="usage: $0 [--smoke] [--floods N] [--minutes M] [--parallel P] [--only NAME]... [--jobs J] [--build-only]"
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) floods=20; fuzz_seconds=30; parallel=${#all_fuzzers[@]}; shift ;;
    --floods) floods="$2"; shift 2 ;;
    --minutes) fuzz_seconds=$(($2 * 60)); shift 2 ;;
    --parallel) parallel="$2"; shift 2 ;;
    --only)
      [[ " ${all_fuzzers[*]} " == *" $2 "* ]] || { echo "$0: no fuzzer '$2' (${all_fuzzers[*]})" >&2; exit 2; }
      fuzzers+=("$2"); shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --build-only) build_only=1; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=("${all_fuzzers[@]}")

ensure_packages cmake g++ clang libclang-rt-14-dev libpng-dev pkg-config zlib1g-dev
cd "$root"
findings="$root/build/fuzz/findings"
mkdir -p "$findings"
work="$(mktemp -d /tmp/zk-fuzz-XXXXXX)"
trap 'rm -rf "$work"' EXIT
found=0

# ------------------------------------------------------------ the builds
build_fuzzers() {
  cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_SANITIZE=ON \
    -DZK_FUZZ=ON -DZK_BUILD_TESTS=OFF -DZK_WARNINGS_AS_ERRORS=OFF >/dev/null
  local targets=() name
  for name in "${fuzzers[@]}"; do targets+=("zk-$name-fuzz"); done
  cmake --build build/fuzz -j "$jobs" --target "${targets[@]}" >/dev/null
}
if [ "$build_only" = 1 ]; then
  build_fuzzers
  exit 0
fi
[ "$fuzz_seconds" -gt 0 ] && build_fuzzers
# A tree configured already is left as it is (CI runs its tests meanwhile).
[ -f build/asan/CMakeCache.txt ] || cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target zirkovan-headless >/dev/null

# ------------------------------------------------------------ key floods
runner="$root/build/asan/zirkovan-headless"
# Its findings are counted into a file: it runs in a subshell of its own.
run_floods() {
  local found=0 total_keys=0 run seconds keys args status
  local displays=(vga vga vga none novga)
  for ((run = 1; run <= floods; run++)); do
    seconds=$((20 + RANDOM % 400))
    keys=$((100 + RANDOM % 20000))
    # Random times within the run, in any order; mostly the game's own keys.
    awk -v seed="$run$RANDOM" -v n="$keys" -v ms="$((seconds * 1000))" 'BEGIN {
      srand(seed)
      split("Enter Esc Up Down Left Right P p Space Ctrl+C Ctrl+Break a n x 7 Tab Backspace", k, " ")
      for (i = 0; i < n; i++) printf "%dms %s\n", int(rand() * ms), k[1 + int(rand() * 17)]
    }' >"$work/keys"
    args=(--script "$work/keys" --dir "$work" --limit "${seconds}s" --display "${displays[RANDOM % 5]}"
      --start "$((RANDOM % 24)):$((RANDOM % 60)):$((RANDOM % 60)).$((RANDOM % 100))")
    if ((RANDOM % 2)); then args+=(--input-ends); fi
    case $((RANDOM % 4)) in
      0) rm -f "$work/ZIRKOVAN.REK" ;;
      1) head -c $((RANDOM % 4)) /dev/urandom >"$work/ZIRKOVAN.REK" ;;
      *) ;;  # the record the last run left
    esac
    status=0
    "$runner" "${args[@]}" >/dev/null 2>"$work/stderr" || status=$?
    total_keys=$((total_keys + keys))
    case "$status" in
      0 | 124 | 255) ;;
      *)
        found=$((found + 1))
        cp "$work/keys" "$findings/flood-$run.keys"
        { echo "status $status: ${args[*]}"; cat "$work/stderr"; } >"$findings/flood-$run.log"
        echo "flood $run: status $status (see $findings/flood-$run.log)"
        ;;
    esac
  done
  echo "floods: $floods sanitized runs, $total_keys random keys, $found findings"
  echo "$found" >"$work/flood-findings"
}
run_floods &
floods_pid=$!

# -------------------------------------------------------------- libFuzzer
# One fuzzer: its figures on one line, its log in build/fuzz/NAME.log.
run_fuzzer() {
  local name="$1" corpus="$root/build/fuzz/corpus/$1" log="$root/build/fuzz/$1.log" status=0
  mkdir -p "$corpus" "$findings/$name"
  # The whole game's inputs are scripts whose every pair is a move: long ones
  # from the start, not grown a few bytes at a time.
  local extra=()
  [ "$name" = headless ] && extra=(-len_control=0)
  "$root/build/fuzz/zk-$name-fuzz" -max_total_time="$fuzz_seconds" -print_final_stats=1 -timeout=60 "${extra[@]}" \
    -artifact_prefix="$findings/$name/" -max_len=4096 "$corpus" "$root/tests/fuzz/corpus/$name" \
    >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "$name: ${runs:-0} runs in ${fuzz_seconds}s, status $status, $(find "$findings/$name" -type f | wc -l) findings"
  [ "$status" -eq 0 ]
}

if [ "$fuzz_seconds" -gt 0 ]; then
  # The fuzzers' own processes: the floods' is not one of them.
  declare -A running=()
  reap() {
    local ended=""
    wait -n -p ended "${!running[@]}" || found=$((found + 1))
    unset "running[$ended]"
  }
  for name in "${fuzzers[@]}"; do
    [ "${#running[@]}" -ge "$parallel" ] && reap
    run_fuzzer "$name" &
    running[$!]=1
  done
  while [ "${#running[@]}" -gt 0 ]; do reap; done
fi
wait "$floods_pid"
found=$((found + $(cat "$work/flood-findings")))
[ "$found" -eq 0 ]
