#!/usr/bin/env bash
# The layers' one way down, checked on the sources: every #include "dir/..."
# in src/ must name a header of the file's own folder or of one the table
# below lets it use. A header of a layer above (the machine reaching into the
# host, the program/game into a front end) or beside (one front end into another)
# fails the check, with the file, the line and the rule it breaks.
# scripts/lint.sh runs it; tests/scripts/include_layers_test.sh plants a
# wrong include to see it fail.
#
# Usage: scripts/include_layers.sh [root]   (default: this checkout)
set -uo pipefail
root=${1:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"}

# Each folder under src/ (a subfolder such as host/posix counts as its
# folder), and the folders it may include besides its own, lowest first.
declare -A may_use=(
  [platform]=""
  [program/timing]="platform"
  [program/textmode]="platform program/timing"
  [program/graphics]="platform program/timing program/textmode"
  [program/game]="platform program/timing program/textmode program/graphics"
  [png]="platform host"
  [host]="platform"
  [frontends/shared]="platform"
  [frontends/headless]="platform png"
  [frontends/no-window]="platform"
  [frontends/terminal]="platform host frontends/shared"
  [frontends/window]="platform host png frontends/shared"
  [frontends/browser]="platform host frontends/shared"
  [launcher]="platform host frontends/shared frontends/terminal"
  [programs]="platform program/timing program/textmode program/graphics program/game png host
              frontends/shared frontends/headless frontends/no-window frontends/terminal frontends/window
              frontends/browser launcher"
)

# The table's folder a path under src/ belongs to: its longest entry.
folder_of() {
  local path=$1 best="" key
  for key in "${!may_use[@]}"; do
    if [[ $path == "$key"/* && ${#key} -gt ${#best} ]]; then best=$key; fi
  done
  printf '%s' "$best"
}

if [ ! -d "$root/src" ]; then
  echo "include_layers: no src/ under $root" >&2
  exit 2
fi

broken=0
while IFS= read -r -d '' file; do
  relative=${file#"$root/src/"}
  own=$(folder_of "$relative")
  if [ -z "$own" ]; then
    echo "src/$relative: in no layer (add its folder to scripts/include_layers.sh)"
    broken=1
    continue
  fi
  while IFS=: read -r line header; do
    [ -e "$root/src/$header" ] || continue # a generated or system header
    used=$(folder_of "$header")
    [ "$used" = "$own" ] && continue
    allowed=0
    for below in ${may_use[$own]}; do
      if [ "$used" = "$below" ]; then allowed=1; fi
    done
    if [ $allowed = 0 ]; then
      echo "src/$relative:$line: $own may not include $header (${used:-no layer}: not below it)"
      broken=1
    fi
  done < <(awk '/^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
      header = $0; sub(/^[^"]*"/, "", header); sub(/".*$/, "", header); print FNR ":" header }' "$file")
done < <(find "$root/src" \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)

if [ $broken != 0 ]; then
  echo "include_layers: includes that go up or across a layer (the table is in scripts/include_layers.sh)"
  exit 1
fi
echo "include_layers: every include goes down"
