#!/usr/bin/env bash
# Writes the documents' lists anew from the options table: the manual's
# OPTIONS (as zk-docs prints them), and the settings, as the game prints them
# with --print-settings --no-config: the shipped example
# (docs/zirkovan.conf.example, that output itself), the README's list after
# "The settings:" and the manual's list in FILES. The launcher's tests hold
# them all to the table; run this after changing an option, then rebuild.
#
# Usage: scripts/settings_docs.sh [build-dir]   (default build/default, built)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=${1:-$root/build/default}
game="$build/zirkovan"
[ -x "$game" ] || { echo "settings_docs.sh: no $game; build it first" >&2; exit 1; }
cmake --build "$build" --target zk-docs >/dev/null

printed=$(mktemp)
trap 'rm -f "$printed" "$printed".*' EXIT
"$game" --print-settings --no-config >"$printed"
cp "$printed" "$root/docs/zirkovan.conf.example"

# Each setting: a comment line "# what", then "#name = default". The README's
# list is set off by a blank line before and after it; the manual's is
# indented in its own .RS and .RE.
awk -v readme="$printed.readme" -v man="$printed.man" '
  BEGIN { print "" >readme; print ".RS" >man }
  /^# / { comment = substr($0, 3); next }
  /^#[a-z-]+ = / {
    line = substr($0, 2); at = index(line, " = ")
    name = substr(line, 1, at - 1); value = substr(line, at + 3)
    printf "- `%s`, by default %s: %s\n", name, value, comment >readme
    roffName = name; gsub(/-/, "\\-", roffName)
    roffComment = toupper(substr(comment, 1, 1)) substr(comment, 2); gsub(/-/, "\\-", roffComment)
    roffValue = value; gsub(/-/, "\\-", roffValue)
    printf ".TP\n.B %s\n%s; by default\n", roffName, roffComment >man
    if (index(value, " ")) printf ".IR \"%s\" .\n", roffValue >man
    else printf ".BR %s .\n", roffValue >man
  }
  END { print "" >readme }' "$printed"

# Replaces what follows the line `after` in a file, up to (not with) the
# first line after it that matches `until`, with the file `with`.
splice() {
  local file=$1 after=$2 until=$3 with=$4
  awk -v after="$after" -v until="$until" -v with="$with" '
    state == 1 && $0 ~ until { state = 2 }
    state == 1 { next }
    { print }
    state == 0 && $0 == after { while ((getline line < with) > 0) print line; state = 1 }
  ' "$file" >"$file.new"
  mv "$file.new" "$file"
}
splice "$root/README.md" "The settings:" "^[^-]" "$printed.readme"
splice "$root/data/man/zirkovan.6.in" "The settings:" "^\\.RE$" "$printed.man"
"$build/zk-docs" >"$printed.options"
splice "$root/data/man/zirkovan.6.in" ".SH OPTIONS" "^\\.SH " "$printed.options"
echo "settings_docs.sh: docs/zirkovan.conf.example, README.md and data/man/zirkovan.6.in written"
