#!/usr/bin/env bash
# The game's errors as a player sees them under Wine, for a bad line in the
# settings file of a player named Jiří:
#   1. started as Explorer starts it (cmd's `start`: no console, no standard
#      streams), the message is in a box titled "Zirkovan", read by
#      message_box_reader; OK ends the game with 2;
#   2. with a standard error (a console, a file), it goes there, no box.
# The game runs without the manifest's UTF-8 code page.
# Usage: message_box_test.sh GAME_EXE READER_EXE
set -euo pipefail
game="$1"
reader="$2"
# shellcheck source=tests/windows/wine_session.sh
source "$(dirname "$0")/wine_session.sh"
wine_session_start

profile_win='C:\users\Jiří\AppData\Roaming'
profile="$WINEPREFIX/drive_c/users/Jiří/AppData/Roaming"
mkdir -p "$profile/Zirkovan"
printf 'scale = 9\n' >"$profile/Zirkovan/zirkovan.conf"
without_utf8_code_page "$game" "$WINEPREFIX/drive_c/zirkovan.exe"
# The server stays up: it forgets the volatile environment when it ends.
wineserver -p
wine reg add 'HKCU\Volatile Environment' /v APPDATA /d "$profile_win" /f >/dev/null 2>&1
said="zirkovan: $profile_win\\Zirkovan\\zirkovan.conf:1: bad value '9' for 'scale': a whole number from 1 to 8"

(
  set +e
  cd "$WINEPREFIX/drive_c"
  wine cmd /c start /wait zirkovan.exe </dev/null >"$scratch/started.out" 2>&1
  echo $? >"$scratch/started.status"
) &
started=$!
wine "$reader" Zirkovan >"$scratch/box" || fail "no message box"
wait "$started"
tr -d '\r' <"$scratch/box"
expected=$(printf 'title: Zirkovan\ntext: %s\nTry %s.' "$said" "'zirkovan --help'")
[ "$(tr -d '\r' <"$scratch/box")" = "$expected" ] || fail "the box is not: $expected"
[ "$(cat "$scratch/started.status")" = 2 ] || fail "OK in the box gave $(cat "$scratch/started.status")"
echo "box: OK gave exit status 2"

# With a standard error: the same words there, and no box (it would hold
# the game until pressed).
set +e
wine "$WINEPREFIX/drive_c/zirkovan.exe" </dev/null >/dev/null 2>"$scratch/err"
status=$?
set -e
[ "$status" = 2 ] || fail "with a standard error: exit $status"
grep -qxF "$said" "$scratch/err" || fail "standard error is not: $said; it is: $(cat "$scratch/err")"
echo "standard error: the same words, exit status 2"
