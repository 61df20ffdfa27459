#!/usr/bin/env bash
# What the game tells Windows and the player before it runs: its manifest is
# well-formed XML (Windows refuses to start a program whose manifest is not)
# and declares what the game relies on; --help lists only what Windows has.
# Usage: manifest_test.sh GAME_EXE
set -euo pipefail
: "${WINEPREFIX:?must name the Wine prefix of the Windows build}"
game="$1"
manifest="$(wrestool -x --raw -t 24 -n 1 "$game")"
[ -n "$manifest" ] || { echo "FAILED: no manifest resource" >&2; exit 1; }
xmllint --noout - <<<"$manifest"
failed=0
# setting | what it must say
for want in "dpiAwareness|PerMonitorV2, PerMonitor" "dpiAware|true" "longPathAware|true" \
  "activeCodePage|UTF-8" "requestedExecutionLevel/@level|asInvoker"; do
  IFS='|' read -r name value <<<"$want"
  path="//*[local-name()='${name%%/*}']${name#"${name%%/*}"}"
  said="$(xmllint --xpath "string($path)" - <<<"$manifest")"
  if [ "$said" = "$value" ]; then echo "ok: $name = $said"; else echo "WRONG: $name = '$said', not '$value'"; failed=1; fi
done
help="$(wine "$game" --help)"
if grep -q -- '--terminal' <<<"$help"; then echo "WRONG: --help lists --terminal"; failed=1; fi
grep -q -- '--user-dir' <<<"$help" || { echo "WRONG: --help lists no --user-dir"; failed=1; }
exit "$failed"
