#!/usr/bin/env bash
# Hostile input for the game, outside the default test suite (it runs for
# minutes): floods of random keys through the headless runner built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then libFuzzer on the
# headless machine (keys, start time and record file from its input).
#
# Usage: scripts/fuzz.sh [--floods N] [--minutes M] [--jobs J]
#   --floods N   sanitized runner runs with random keys (default 400)
#   --minutes M  how long libFuzzer runs (default 10; 0 skips it)
#   --jobs J     build jobs (default 6)
# Findings (the inputs that failed) go to build/fuzz/findings/; the exit
# status is 1 when there are any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"

floods=400
minutes=10
jobs=6
while [ $# -gt 0 ]; do
  case "$1" in
    --floods) floods="$2"; shift 2 ;;
    --minutes) minutes="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    *) echo "usage: $0 [--floods N] [--minutes M] [--jobs J]" >&2; exit 2 ;;
  esac
done

ensure_packages cmake g++ clang libclang-rt-14-dev libpng-dev pkg-config
cd "$root"
findings="$root/build/fuzz/findings"
mkdir -p "$findings"
work="$(mktemp -d /tmp/zk-fuzz-XXXXXX)"
trap 'rm -rf "$work"' EXIT
found=0

# ------------------------------------------------------------ key floods
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target zirkovan-headless >/dev/null
runner="$root/build/asan/zirkovan-headless"
displays=(vga vga vga none novga)
total_keys=0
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

# -------------------------------------------------------------- libFuzzer
if [ "$minutes" -gt 0 ]; then
  cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_SANITIZE=ON \
    -DZK_FUZZ=ON -DZK_BUILD_TESTS=OFF -DZK_WARNINGS_AS_ERRORS=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs" --target zk-headless-fuzz >/dev/null
  corpus="$root/build/fuzz/corpus"
  mkdir -p "$corpus"
  # Seeds: a game started after the splash and steered, and a record shown.
  printf '\x0c\x00\x00\x00\x02\x05\x00\x00\x00\x28\x00\x05\x05\x04\x02\x05\x03\x05\x04' >"$corpus/seed-game"
  printf '\x17\x3b\x3b\x63\x02\xff\xff\x00\x00\x28\x03\x05\x00\x05\x00\x01\x00' >"$corpus/seed-record"
  status=0
  "$root/build/fuzz/zk-headless-fuzz" -max_total_time="$((minutes * 60))" -print_final_stats=1 \
    -artifact_prefix="$findings/" -max_len=4096 "$corpus" 2>"$work/libfuzzer.log" || status=$?
  grep -E '^stat::|^#[0-9]+ *DONE' "$work/libfuzzer.log" || true
  cp "$work/libfuzzer.log" "$root/build/fuzz/libfuzzer.log"
  if [ "$status" -ne 0 ]; then
    found=$((found + 1))
    echo "libFuzzer: status $status (see build/fuzz/libfuzzer.log and $findings/)"
  fi
fi
[ "$found" -eq 0 ]
