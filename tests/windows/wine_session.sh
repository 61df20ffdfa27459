# shellcheck shell=bash
# Sourced by the Wine tests that play the game as a player gets it: a
# scratch folder, a fresh Wine prefix in it, an X server of its own (Xvfb)
# and Wine's own desktop (without a window manager a closing window takes
# seconds). The exit statuses are the game's own: Wine passes them on.
#   wine_session_start    sets scratch, WINEPREFIX and DISPLAY; cleans up at exit
#   fail TEXT...          says what failed and ends the test
#   grab PNG              the picture of the game's window $window
#   wait_screen PNG       waits until the window shows PNG's pixels; 1 if it never does
#   without_utf8_code_page EXE COPY   the game without the manifest's UTF-8 code page
scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb=""
wine_session_cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap wine_session_cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

wine_session_start() {
  # A display of its own: Xvfb picks a free number and says which.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 3>"$scratch/display" &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  [ -s "$scratch/display" ] || fail "Xvfb did not start"
  DISPLAY=":$(head -1 "$scratch/display")"
  export DISPLAY
  local begun=$SECONDS
  wine wineboot --init >/dev/null 2>&1
  # Every program in Wine's own desktop (what `wine explorer /desktop=...`
  # gives, but with the program's exit status passed on).
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f >/dev/null 2>&1
  wineserver -w
  echo "fresh prefix: $((SECONDS - begun)) s"
}

# The window's 640 x 480 inside Wine's frame (a border all round, the title above).
# shellcheck disable=SC2154 # window: the test sets it
grab() {
  local width height border
  width=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')
  height=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')
  border=$(((width - 640) / 2))
  import -window "$window" -crop "640x480+$border+$((height - 480 - border))" +repage "$1" 2>/dev/null
}

wait_screen() {
  for _ in $(seq 60); do
    grab "$scratch/window.png" &&
      [ "$(compare -metric AE "$scratch/window.png" "$1" null: 2>&1 || true)" = 0 ] && return 0
    sleep 0.25
  done
  return 1
}

# A copy of the game whose manifest asks for no UTF-8 code page (Wine
# honours that setting as Windows does): the element becomes a comment of
# the same length, so every other byte stays. The names must work without
# it, as on a Windows older than 10 1903.
without_utf8_code_page() { # EXE COPY
  perl -0pe 's{<activeCodePage[^>]*>UTF-8</activeCodePage>}{"<!--" . (" " x (length($&) - 7)) . "-->"}e' "$1" >"$2"
  if grep -q activeCodePage "$2" || cmp -s "$1" "$2"; then
    fail "the copy of $1 still asks for UTF-8"
  fi
}
