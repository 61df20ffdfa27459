#!/usr/bin/env bash
# scripts/include_layers.sh on this tree and on copies of it with a wrong
# include planted: the tree passes, and each planted include fails the check
# with its file and line named.
#
# Usage: tests/scripts/include_layers_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
check="$source_dir/scripts/include_layers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! out=$("$check" "$source_dir"); then fail "the tree itself: $out"; fi

# file under src/ | the header it is made to include | what the message must say
while IFS='|' read -r file header expected; do
  tree="$scratch/$(basename "$file")"
  mkdir -p "$tree" && cp -r "$source_dir/src" "$tree/"
  printf '#include "%s"\n' "$header" >>"$tree/src/$file"
  line=$(wc -l <"$tree/src/$file")
  out=$("$check" "$tree")
  status=$?
  [ $status = 1 ] || fail "$file including $header: exit $status, not 1"
  [[ $out == *"src/$file:$line: $expected"* ]] || fail "$file including $header said: $out"
done <<'CASES'
platform/input_record.cpp|host/bounded_file.hpp|platform may not include host/bounded_file.hpp
platform/machine.hpp|frontends/headless/headless.hpp|platform may not include frontends/headless/headless.hpp
program/timing/timer.cpp|program/game/play.hpp|program/timing may not include program/game/play.hpp
frontends/terminal/terminal_screen.cpp|frontends/window/sdl_keys.hpp|frontends/terminal may not include frontends/window/sdl_keys.hpp
host/screenshot_place.cpp|launcher/options.hpp|host may not include launcher/options.hpp
CASES

[ $failures = 0 ] || exit 1
echo "include_layers: the tree passes and every planted include fails it"
