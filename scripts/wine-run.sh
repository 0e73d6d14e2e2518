#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, quietly:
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

# Made once wineboot has finished. system.reg is no sign of it: a running wineserver writes
# the registry to disk only every 30 s and at its end, so a program started sooner took the
# prefix for new and ran wineboot a second time.
ready="$prefix/.korvel-prefix-ready"
if [ ! -f "$ready" ]; then
  mkdir -p "$prefix"
  # Two programs starting at once must not both create it.
  (
    flock 9
    if [ ! -f "$ready" ]; then
      # Wine's services outlive wineboot and must not inherit the lock, or they hold it
      # for as long as the wineserver runs.
      if "$wine64" wineboot -i >/dev/null 2>&1 9>&-; then
        touch "$ready"
      fi
    fi
  ) 9>"$prefix.lock"
fi

exec "$wine64" "$@"
