#!/usr/bin/env bash
# Kills headless games that set a new record while they save it, and checks
# that the record file holds the old record or the new one every time, with
# nothing else left in its folder.
#   1. At each system call of the save in turn (and the one after it), with
#      strace's fault injection delivering SIGKILL on entry to exactly that call.
#   2. At random moments around the save: its system calls are slowed down by
#      strace so that a kill can land between them; where each run died is
#      read from its trace.
# Both with an old record of 1 in the file, and (1 only) without a record file.
#
#   scripts/fault_injection.sh [--random N] [--runner PATH]
#     --random N     random kills that hit the game before it ends (default 300)
#     --runner PATH  the headless runner (default: build/default's, built if missing)
# The exit status is 0 when every trial left the old record or the new one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"

random_trials=300
runner=""
while [ $# -gt 0 ]; do
  case "$1" in
    --random)
      random_trials="$2"
      shift 2
      ;;
    --runner)
      runner="$2"
      shift 2
      ;;
    *)
      echo "usage: $0 [--random N] [--runner PATH]" >&2
      exit 2
      ;;
  esac
done

ensure_packages strace
if [ -z "$runner" ]; then
  runner="$root/build/default/zirkovan-headless"
  if [ ! -x "$runner" ]; then
    (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target zirkovan-headless)
  fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The game: Enter on the title screen, Esc two seconds later; it scores 2.
# The run is cut off by the time limit after the save.
session=(--key 28s:Enter --key 30s:Esc --limit 36s)
old_record='01 00'
new_record='02 00'
name=ZIRKOVAN.REK
# The system calls of the file service, traced in the random trials.
file_calls=newfstatat,openat,readlink,pread64,pwrite64,ftruncate,fsync,close

# A fresh folder for one trial, holding the old record or nothing.
prepare() {
  local dir="$1" with_record="$2"
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ "$with_record" = yes ]; then printf '\001\000' >"$dir/$name"; fi
}

# What the folder holds after a trial: "old", "new", where there was no
# record before "no file" or "an empty file" (both read as 0, as before), or
# a description of anything else.
outcome() {
  local dir="$1" with_record="$2" names bytes
  names="$(ls -A "$dir")"
  if [ -z "$names" ]; then
    [ "$with_record" = no ] && echo "no file" || echo "the record is gone"
    return
  fi
  if [ "$names" != "$name" ]; then
    echo "stray files: $(echo "$names" | tr '\n' ' ')"
    return
  fi
  bytes="$(od -An -tx1 "$dir/$name" | tr -s ' ' | sed 's/^ //; s/ $//')"
  case "$bytes" in
    "$old_record") [ "$with_record" = yes ] && echo old || echo "unexpected: $bytes" ;;
    "$new_record") echo new ;;
    "") [ "$with_record" = no ] && echo "an empty file" || echo "the record is empty" ;;
    *) echo "mixed or wrong bytes: $bytes" ;;
  esac
}

failures=0
declare -A counts=()
record() {
  local what="$1" result="$2"
  case "$result" in
    old | new | "no file" | "an empty file") ;;
    *)
      failures=$((failures + 1))
      echo "FAILED: $what: $result" >&2
      ;;
  esac
  counts["$result"]=$((${counts["$result"]:-0} + 1))
}

# ------------------------------------------- a kill at each call of the save

# The save's system calls, from a traced run: the look at the record before
# the last open of it, up to that descriptor's close, and the call after it.
save_calls() {
  local dir="$1" trace="$work/trace.txt"
  strace -qq -o "$trace" "$runner" --dir "$dir" "${session[@]}" >/dev/null 2>&1 || true
  awk -v name="\"$name\"" '
    { line[NR] = $0; call[NR] = substr($0, 1, index($0, "(") - 1) }
    call[NR] == "openat" && index($0, name) { open = NR; fd = $NF }
    END {
      if (!open || call[open - 1] != "newfstatat" || !index(line[open - 1], name)) exit 1
      for (end = open; end <= NR; end++) if (line[end] ~ "^close\\(" fd "\\)") break
      if (end > NR) exit 1
      # Each call with its number among the calls of its name so far.
      for (i = 1; i <= end + 1; i++) {
        seen[call[i]]++
        if (i >= open - 1) print call[i], seen[call[i]]
      }
    }' "$trace"
}

for with_record in yes no; do
  dir="$work/games"
  prepare "$dir" "$with_record"
  if ! calls="$(save_calls "$dir")"; then
    echo "error: could not find the save in the runner's system calls" >&2
    exit 1
  fi
  echo "Kills at each system call of the save (record file before: $with_record):"
  while read -r call number; do
    prepare "$dir" "$with_record"
    status=0
    {
      strace -qq -o /dev/null -e "inject=$call:signal=KILL:when=$number" \
        "$runner" --dir "$dir" "${session[@]}" >/dev/null 2>&1 || status=$?
    } 2>/dev/null
    result="$(outcome "$dir" "$with_record")"
    if [ "$status" -ne 137 ]; then result="not killed (status $status)"; fi
    printf '  at %-12s #%-3s %s\n' "$call" "$number" "$result"
    record "kill at $call #$number" "$result"
  done <<<"$calls"
done

# ------------------------------------------------- kills at random moments

# Slowed down, the save lasts some milliseconds; the kills fall in a window
# from before the load of the record to after the save.
delay_ms=2
slowed=(-e "inject=$file_calls:delay_enter=${delay_ms}ms")

# Starts a slowed, traced run in the background; sets `tracer` (strace) and
# `game` (the runner), and `started` (µs of the clock when the runner was found).
start_slowed() {
  local trace="$1" timing="$2"
  # shellcheck disable=SC2086 # the timing option is one word or none
  strace -qq $timing -o "$trace" -e "trace=$file_calls" "${slowed[@]}" \
    "$runner" --dir "$dir" "${session[@]}" >/dev/null 2>&1 &
  tracer=$!
  game=""
  for _ in $(seq 1 500); do
    game="$(cat "/proc/$tracer/task/$tracer/children" 2>/dev/null || true)"
    [ -n "$game" ] && break
    sleep 0.001
  done
  started=$(($(date +%s%N) / 1000))
}

# The window, in µs after the runner was found, from a few timed runs: from
# shortly before the save's first look at the record to shortly after its close.
dir="$work/games"
window_from=""
window_to=0
for _ in 1 2 3 4 5; do
  prepare "$dir" yes
  start_slowed "$work/timed.txt" -ttt
  { wait "$tracer"; } 2>/dev/null || true
  read -r first end < <(awk -v name="\"$name\"" '
    index($0, name) { if (loaded && !first) first = $1; named = 1 }
    /^[0-9.]+ close\(/ { if (first) end = $1; else if (named) loaded = 1 }
    END { printf "%.0f %.0f\n", first * 1e6, end * 1e6 }' "$work/timed.txt")
  first=$((first - started - 3000))
  end=$((end - started + 2000))
  if [ -z "$window_from" ] || [ "$first" -lt "$window_from" ]; then window_from=$first; fi
  if [ "$end" -gt "$window_to" ]; then window_to=$end; fi
done
if [ "$window_from" -lt 0 ]; then window_from=0; fi

# Random kills until that many have hit the runner; runs that end first do not count.
declare -A places=()
echo "Kills at $random_trials random moments, $window_from to $window_to µs after the start:"
kills=0
attempts=0
while [ "$kills" -lt "$random_trials" ] && [ "$attempts" -lt $((10 * random_trials + 10)) ]; do
  attempts=$((attempts + 1))
  prepare "$dir" yes
  trace="$work/random.txt"
  offset=$((window_from + (RANDOM * 32768 + RANDOM) % (window_to - window_from + 1)))
  start_slowed "$trace" ""
  delay=$((offset - ($(date +%s%N) / 1000 - started)))
  if [ "$delay" -gt 0 ]; then sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"; fi
  if [ -n "$game" ]; then kill -KILL "$game" 2>/dev/null || true; fi
  { wait "$tracer"; } 2>/dev/null || true
  result="$(outcome "$dir" yes)"
  record "random kill $attempts at $offset µs" "$result"
  # Where it died, from the calls of the file service it entered.
  place="$(awk -v name="$name" '
    /^\+\+\+ killed by SIGKILL/ { killed = 1 }
    !/^[a-z0-9_]+\(/ { next }
    {
      call = substr($0, 1, index($0, "(") - 1)
      done = $0 !~ /(= \?|<unfinished \.\.\.>)$/  # a call cut off by the kill
      named = index($0, name) > 0
      if (phase == "" && named) phase = "in the load"
      else if (phase == "in the load" && call == "close") phase = done ? "between the load and the save" : phase
      else if (phase == "between the load and the save" && named) phase = "in the save, before the write"
      else if (phase == "in the save, before the write" && call == "pwrite64" && done) phase = "in the save, after the write"
      else if (phase == "in the save, after the write" && call == "close" && done) phase = "after the save"
    }
    END {
      if (!killed) print "not killed: the run had ended"
      else print "killed " (phase == "" ? "before the load" : phase)
    }' "$trace")"
  places["$place: $result"]=$((${places["$place: $result"]:-0} + 1))
  case "$place" in killed*) kills=$((kills + 1)) ;; esac
done
echo "  ($kills kills in $attempts runs)"
for key in "${!places[@]}"; do printf '  %4d  %s\n' "${places[$key]}" "$key"; done | sort -k2

echo "Outcomes of all trials:"
for key in "${!counts[@]}"; do printf '  %4d  %s\n' "${counts[$key]}" "$key"; done | sort -k2
if [ "$failures" -gt 0 ]; then
  echo "$failures trials left something other than the old or the new record" >&2
  exit 1
fi
echo "Every trial left the old record or the new one, and nothing else."
