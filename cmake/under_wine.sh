#!/bin/sh
# Runs a Windows program under Wine for the build and the tests. Now and
# then Wine fails to start a program while others start beside it: it
# fails at once and prints nothing, not even the test framework's first
# line. Only then is the program started again, once, saying so; a program
# that ran and failed is never run again.
out="$(mktemp)" && err="$(mktemp)" || exit 1
trap 'rm -f "$out" "$err"' EXIT
try=1
while :; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$try" -eq 2 ]; then
    cat "$out"
    cat "$err" >&2
    exit "$status"
  fi
  echo "under_wine: Wine started nothing (status $status, no output); starting it again" >&2
  try=2
done
