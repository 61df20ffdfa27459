#!/bin/sh
# Runs a Windows program under Wine for the build and the tests. Now and
# then Wine fails to start a program while others start beside it: it
# fails at once and prints nothing, not even the test framework's first
# line. Only then is the program started again, once, saying so; a program
# that ran and failed is never run again.
out="$(mktemp)" && err="$(mktemp)" || exit 1
trap 'rm -f "$out" "$err"' EXIT
wine "$@" >"$out" 2>"$err"
status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "under_wine: Wine started nothing (status $status, no output); starting it again" >&2
  wine "$@" >"$out" 2>"$err"
  status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
