#!/usr/bin/env bash
# Folder and file names with Czech letters and spaces under Wine, for the
# game and the runner: every option that takes a path, the current folder,
# %APPDATA% and the Pictures folder. Each row says "ok" or what went wrong,
# and every row runs whatever the others gave.
# The game runs without the manifest's UTF-8 code page, which nothing may
# rely on (the runner has no manifest).
# Usage: any_folder_test.sh GAME_EXE RUNNER_EXE LINUX_RUNNER
set -euo pipefail
runner="$2"
linux="$3"
# shellcheck source=tests/windows/wine_session.sh
source "$(dirname "$0")/wine_session.sh"
game="$scratch/zirkovan.exe"
without_utf8_code_page "$1" "$game"
wine_session_start

c="$WINEPREFIX/drive_c"
folder_win='C:\Hry\Žirkování s mámou'
folder="$c/Hry/Žirkování s mámou"
profile_win='C:\users\Jiří\AppData\Roaming'
profile="$c/users/Jiří/AppData/Roaming"
pictures_win='C:\users\Jiří\Obrázky'
pictures="$c/users/Jiří/Obrázky"
mkdir -p "$folder/uložené hry" "$profile" "$pictures" "$c/ascii"
# A player named Jiří: the profile's folders as Windows names them. The
# server stays up: it forgets the volatile environment when it ends.
wineserver -p
wine reg add 'HKCU\Volatile Environment' /v APPDATA /d "$profile_win" /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' /v 'My Pictures' \
  /t REG_EXPAND_SZ /d "$pictures_win" /f >/dev/null 2>&1

# The runs the rows compare with, from the Linux runner: the title hurried,
# the menu, "konec" chosen, the end.
keys=(--key 1s:Enter --key 3s:Up --key 3500ms:Enter)
(cd "$scratch" && "$linux" --record-input hra.rec "${keys[@]}" --shot 2500ms:menu.png --shot 3200ms:konec.png \
  --shot end:end.png >/dev/null 2>&1) || fail "the Linux runner"
cp "$scratch/hra.rec" "$folder/hra.rec"
cp "$scratch/hra.rec" "$c/ascii/hra.rec" # for the rows about other names
printf 'dir = uložené hry\n' >"$folder/zirkovan.conf"

wrong=0
row() { # RUN WHAT EXPECTED_STATUS [PROBLEM]
  local status
  status=$(cat "$scratch/status.$1")
  if [ "$status" = "$3" ] && [ -z "${4:-}" ]; then
    echo "ok: $2 (exit $status)"
  else
    echo "WRONG: $2: exit $status, not $3${4:+; $4}; it printed: $(tr -d '\r' <"$scratch/out.$1" | head -c 400)"
    wrong=1
  fi
}

# Runs the game in the Unix folder $1 with the options that follow; its
# output goes to out.NAME, its status to status.NAME.
play() {
  local name="$1" in="$2"
  shift 2
  (cd "$in" && set +e && wine "$game" --scale 1 --no-pause-when-inactive "$@" >"$scratch/out.$name" 2>&1
    echo $? >"$scratch/status.$name") || true
}

# The replays at once, each in its own window.
# (Not a bare `wait`: Xvfb is a child too.)
players=()
play dir "$c/ascii" --dir "$folder_win" --replay 'C:\ascii\hra.rec' &
players+=($!)
play config "$c/ascii" --config "$folder_win\\zirkovan.conf" --replay 'C:\ascii\hra.rec' &
players+=($!)
play replay "$c/ascii" --replay "$folder_win\\hra.rec" &
players+=($!)
play user-dir "$c/ascii" --user-dir --replay 'C:\ascii\hra.rec' &
players+=($!)
wait "${players[@]}"
row dir "game --dir" 0
row config "game --config (dir = uložené hry)" 0
row replay "game --replay" 0
[ -d "$profile/Zirkovan" ] || missing="no $profile_win\\Zirkovan"
row user-dir "game --user-dir in %APPDATA%" 0 "${missing:-}"

# The settings file in %APPDATA%, with a bad line: its name in the message.
mkdir -p "$profile/Zirkovan"
printf 'scale = 9\n' >"$profile/Zirkovan/zirkovan.conf"
play settings "$c/ascii" --replay 'C:\ascii\hra.rec'
said="$profile_win\\Zirkovan\\zirkovan.conf:1: bad value '9' for 'scale'"
grep -qF "$said" "$scratch/out.settings" || not_said="no \"$said\""
row settings "game, a bad line in %APPDATA%\\Zirkovan\\zirkovan.conf" 2 "${not_said:-}"

# The settings file as Notepad saves it (UTF-8 with a byte-order mark) and
# as PowerShell 5's `>` writes it (UTF-16 with one), with Windows' line
# ends: the folder it names, with Czech letters, is read as written.
settings=$'# Žirkování\r\ndir = chybí složka\r\n'
{ printf '\xef\xbb\xbf'; printf '%s' "$settings"; } >"$profile/Zirkovan/zirkovan.conf"
play notepad "$c/ascii" --replay 'C:\ascii\hra.rec'
{ printf '\xff\xfe'; printf '%s' "$settings" | iconv -f UTF-8 -t UTF-16LE; } >"$profile/Zirkovan/zirkovan.conf"
play powershell "$c/ascii" --replay 'C:\ascii\hra.rec'
said="cannot use the folder '$profile_win\\Zirkovan\\chybí složka'"
for editor in notepad powershell; do
  not_said=""
  grep -qF "$said" "$scratch/out.$editor" || not_said="no \"$said\""
  row "$editor" "game, the settings file as $editor writes it" 2 "${not_said:-}"
done
rm "$profile/Zirkovan/zirkovan.conf"

# Plays in the window by keys: the title hurried, any keys of $3 at the
# menu, then "konec".
play_by_keys() {
  local name="$1" in="$2" at_menu="$3"
  shift 3
  play "$name" "$in" "$@" &
  local player=$!
  window=""
  while [ -z "$window" ] && kill -0 "$player" 2>/dev/null; do
    sleep 0.2
    window=$(xdotool search --onlyvisible --name '^Zirkovan$' 2>/dev/null | head -1) || true
  done
  if [ -z "$window" ]; then # it ended without one
    wait "$player"
    return
  fi
  xdotool windowfocus "$window"
  sleep 1
  xdotool key Return
  wait_screen "$scratch/menu.png" || echo "$name: the menu never showed" >>"$scratch/out.$name"
  [ -z "$at_menu" ] || "$at_menu"
  xdotool key Up
  wait_screen "$scratch/konec.png" || echo "$name: konec never showed" >>"$scratch/out.$name"
  xdotool key Return
  wait "$player"
}

# A recording in the folder: it replays in the Linux runner to the same end.
replays() { # UNIX_FILE
  [ -f "$1" ] || { echo "no file $1"; return; }
  (cd "$scratch" && "$linux" --script "$1" --shot end:replayed.png >/dev/null 2>&1) || echo "the replay failed"
  cmp -s "$scratch/replayed.png" "$scratch/end.png" || echo "the replay ends elsewhere"
  local left
  left=$(find "$folder" -maxdepth 1 -name '.*' | head -1)
  [ -z "$left" ] || echo "left behind: $left"
}
play_by_keys record-input "$c/ascii" "" --record-input "$folder_win\\záznam hry.rec"
row record-input "game --record-input" 0 "$(replays "$folder/záznam hry.rec")"
play_by_keys current "$folder" "" --record-input "hra z kuchyně.rec"
row current "game in the folder, --record-input" 0 "$(replays "$folder/hra z kuchyně.rec")"

# shellcheck disable=SC2317 # called by play_by_keys
screenshot() {
  xdotool key F12
  for _ in $(seq 40); do
    [ -n "$(find "$pictures" -name '*.png')" ] && return 0
    sleep 0.25
  done
}
play_by_keys pictures "$c/ascii" screenshot
shot=$(find "$pictures" -name '*.png' | head -1)
if [ -z "$shot" ]; then
  row pictures "game F12 into the Pictures folder" 0 "no screenshot in $pictures_win"
else
  row pictures "game F12 into the Pictures folder" 0 \
    "$(compare -metric AE "$shot" "$scratch/menu.png" null: 2>&1 | grep -vx 0 | sed 's/$/ pixels differ/')"
fi

# The runner: --dir, --script and --shot with such names.
run() { # NAME UNIX_FOLDER OPTION...
  local name="$1" in="$2"
  shift 2
  (cd "$in" && set +e && wine "$runner" "$@" >"$scratch/out.$name" 2>&1
    echo $? >"$scratch/status.$name") || true
}
same_png() { cmp -s "$1" "$2" || echo "$(basename "$1") is not the Linux runner's"; }
run rdir "$c/ascii" --dir "$folder_win" "${keys[@]}" --shot "end:konec obrazovky.png"
row rdir "runner --dir" 0 "$(same_png "$folder/konec obrazovky.png" "$scratch/end.png")"
run script "$c/ascii" --script "$folder_win\\hra.rec" --shot "end:$folder_win\\přehráno.png"
row script "runner --script" 0 "$(same_png "$folder/přehráno.png" "$scratch/end.png")"
run shot "$c/ascii" "${keys[@]}" --shot "2500ms:$folder_win\\nabídka č. 1.png"
row shot "runner --shot" 0 "$(same_png "$folder/nabídka č. 1.png" "$scratch/menu.png")"
exit "$wrong"
