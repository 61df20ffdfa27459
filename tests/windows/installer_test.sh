#!/usr/bin/env bash
# The installer under Wine, as a player meets it, in a fresh prefix:
#   1. a silent install (/S): the files, the Start menu entry and the entry
#      in the user's apps (the HKCU Uninstall key) are there;
#   2. the Start menu entry starts the installed game in the per-user
#      folder: it reaches the menu (the Linux runner's pixels, with the
#      player's record, and the example settings file as the settings),
#      saves a screenshot, and "konec" quits with 0;
#   3. an install over it puts back what it installed, in place;
#   4. a silent uninstall removes all it installed and leaves the player's
#      record, settings, window state and screenshots as they were.
# Usage: installer_test.sh SETUP_EXE SHORTCUT_READER LINUX_RUNNER
set -euo pipefail
setup="$1"
reader="$2"
linux="$3"
# shellcheck source=tests/windows/wine_session.sh
source "$(dirname "$0")/wine_session.sh"
# Nothing of the prefix's in the real home: its folders (Pictures, ...) are
# links into HOME, and no menu entries are made for the desktop.
export HOME="$scratch/home" WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe="
mkdir -p "$HOME"
wine_session_start

user="$WINEPREFIX/drive_c/users/$(whoami)"
installed="$user/AppData/Local/Programs/Zirkovan"
shortcut="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zirkovan.lnk"
shortcut_win="C:\\users\\$(whoami)\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Zirkovan.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zirkovan'

# The player's own record. (Wine's desktop is 800 x 600, so the window
# opens at 640 x 480, the runner's pixels.)
mkdir -p "$user/AppData/Roaming/Zirkovan"
printf '\x20\x03' >"$user/AppData/Roaming/Zirkovan/ZIRKOVAN.REK"
mkdir -p "$scratch/linux" && cp "$user/AppData/Roaming/Zirkovan/ZIRKOVAN.REK" "$scratch/linux/"
(cd "$scratch/linux" && "$linux" --key 1s:Enter --key 3s:Up --shot 2500ms:menu.png --shot 3200ms:konec.png \
  --limit 4s >/dev/null 2>&1) || true
[ -f "$scratch/linux/konec.png" ] || fail "the Linux runner made no screens"

listing() { (cd "$1" && find . -type f | LC_ALL=C sort); }
registered() { wine reg query "$key" 2>/dev/null | tr -d '\r' | sed -n 's/^    //p' | LC_ALL=C sort; }

# 1. The silent install.
wine "$setup" /S || fail "the installer exited $?"
wineserver -w
echo "installed, in ${installed#"$WINEPREFIX/"}:"
listing "$installed" | sed 's/^/  /'
[ "$(listing "$installed")" = "$(printf '%s\n' ./LICENSE ./README.txt ./licenses/SDL2.txt ./licenses/libpng.txt \
  ./licenses/libstdc++-and-libgcc.txt ./licenses/winpthreads-and-mingw-w64.txt ./licenses/zlib.txt \
  ./uninstall.exe ./zirkovan.conf.example.txt ./zirkovan.exe)" ] || fail "not the files the installer holds"
[ -f "$shortcut" ] || fail "no Start menu entry"
echo "Start menu: ${shortcut#"$user/"}"
echo "registered under $key:"
registered | sed 's/^/  /'
for value in "DisplayName    REG_SZ    Zirkovan" "DisplayVersion    REG_SZ    1.0.0" \
  "Publisher    REG_SZ    The Zirkovan developers" "DisplayIcon    REG_SZ    C:\\users\\$(whoami)\\AppData\\Local\\Programs\\Zirkovan\\zirkovan.exe,0"; do
  registered | grep -qxF "$value" || fail "the key has no '$value'"
done
registered | grep -q '^EstimatedSize    REG_DWORD    0x0*[1-9a-f]' || fail "the key gives no size"

# 2. The game from the Start menu entry, with the example settings file
# put in place as the readme says.
cp "$installed/zirkovan.conf.example.txt" "$user/AppData/Roaming/Zirkovan/zirkovan.conf"
# What the entry starts, read as Explorer reads it, is started so (`start`
# would not wait for a shortcut's program, nor give its exit status).
wine "$reader" "$shortcut_win" | tr -d '\r' >"$scratch/shortcut"
sed 's/^/  /' "$scratch/shortcut"
exe_win="C:\\users\\$(whoami)\\AppData\\Local\\Programs\\Zirkovan\\zirkovan.exe"
for line in "target: $exe_win" "arguments: --user-dir" "icon: $exe_win" "icon index: 0"; do
  grep -qxF "$line" "$scratch/shortcut" || fail "the entry has no '$line'"
done
(
  set +e
  cd "$installed"
  wine "$exe_win" --user-dir >"$scratch/out" 2>&1
  echo $? >"$scratch/status"
) &
window=$(xdotool search --sync --onlyvisible --name '^Zirkovan$' | head -1)
xdotool windowfocus "$window"
sleep 1
xdotool key Return
wait_screen "$scratch/linux/menu.png" || fail "the window never showed the menu"
echo "menu: the same pixels as the Linux runner's"
xdotool key F12
for _ in $(seq 40); do
  [ -n "$(find "$user/Pictures/" -name '*.png')" ] && break
  sleep 0.25
done
xdotool key Up
wait_screen "$scratch/linux/konec.png" || fail "the window never showed konec"
xdotool key Return
for _ in $(seq 100); do
  [ -s "$scratch/status" ] && break
  sleep 0.1
done
[ "$(cat "$scratch/status" 2>/dev/null)" = 0 ] || fail "konec gave '$(cat "$scratch/status" 2>/dev/null)': $(cat "$scratch/out")"
echo "konec: exit status 0"
player_files() {
  (cd "$user" && find AppData/Roaming/Zirkovan/ AppData/Local/Zirkovan/ Pictures/ -type f \
    \( -path 'AppData/*' -o -name '*.png' \) | LC_ALL=C sort | while read -r f; do echo "$f $(md5sum <"$f" | cut -c1-8)"; done)
}
player_files >"$scratch/player-before"
echo "the player's files:"
sed 's/^/  /' "$scratch/player-before"
grep -q '^AppData/Local/Zirkovan/window ' "$scratch/player-before" || fail "no window state"
grep -q '^Pictures/.*\.png ' "$scratch/player-before" || fail "no screenshot"

# 3. Over it: what was changed or removed meanwhile comes back, in place.
echo "changed" >"$installed/README.txt"
rm "$installed/licenses/zlib.txt"
wine "$setup" /S || fail "the second install exited $?"
wineserver -w
listing "$installed" | grep -qx ./licenses/zlib.txt || fail "the install over it did not put back a licence"
grep -q '^Zirkovan' "$installed/README.txt" || fail "the install over it left the changed README"
[ "$(find "$user/AppData/Local/Programs" -mindepth 1 -maxdepth 1 | wc -l)" = 1 ] || fail "a second folder"
[ "$(registered | grep -c '^InstallLocation ')" = 1 ] || fail "not one key"
echo "installed over it: the same folder and key, its files put back"

# 4. The silent uninstall (it runs from a copy of itself: wineserver -w
# waits for that too).
wine "$installed/uninstall.exe" /S || fail "the uninstaller exited $?"
wineserver -w
[ ! -e "$installed" ] || fail "left behind: $(listing "$installed" | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start menu entry stays"
[ -z "$(registered)" ] || fail "the key stays"
player_files >"$scratch/player-after"
diff "$scratch/player-before" "$scratch/player-after" >&2 || fail "the player's files changed"
echo "uninstalled: no folder, no Start menu entry, no key; the player's files as they were"
