#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, quietly and without a desktop:
#   scripts/wine-run.sh <prefix> <program.exe> [arguments...]
# The first run creates the prefix (some seconds); later runs reuse it. Wine's own
# messages are off (WINEDEBUG=-all); the program's output and exit status pass through.
set -euo pipefail

prefix="$1"
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs .NET or a browser, and asking for them would hang.
export WINEDLLOVERRIDES="mscoree,mshtml="

wine64="$(command -v wine64 || echo /usr/lib/wine/wine64)"

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Two tests starting at once must not both create it.
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine64" wineboot -i >/dev/null 2>&1 || true
    fi
  ) 9>"$prefix.lock"
fi

exec "$wine64" "$@"
