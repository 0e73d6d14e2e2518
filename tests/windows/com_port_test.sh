#!/usr/bin/env bash
# A Windows program on a real serial line: korvel-module-sim (Linux) plays a module on a
# pty, Wine maps the pty as COM3, and the probe opens COM3 through the Windows backend
# and asks the module for its serial number, and for the line's error counts.
#   com_port_test.sh <korvel-module-sim> <wine-run.sh> <prefix> <com_port_win32_probe.exe>
# Exits 77 (skipped) when there is no Linux build of the simulator.
set -euo pipefail
# shellcheck source=tests/windows/com3_module.sh
source "$(dirname "$0")/com3_module.sh"

sim="$1" wine_run="$2" prefix="$3" probe="$4"
if [ -z "$sim" ]; then
  echo "no Linux korvel-module-sim given (configure with -DKORVEL_LINUX_MODULE_SIM=...): skipped"
  exit 77
fi
if [ ! -x "$sim" ]; then
  echo "no Linux korvel-module-sim at $sim: skipped"
  exit 77
fi

# Wine drops parity on a pty, so the line runs without.
setting="9600,n,8,1"
serial="KV5WINE1"
work="$(mktemp -d)"
sim_pid=""
cleanup() {
  stop_module_on_com3
  rm -rf "$work"
}
trap cleanup EXIT

start_module_on_com3 --setting "$setting" --serial "$serial"

# At its own setting the module answers; at another it hears only noise. The exchanges
# keep the Linux build's timing: an answer after the 9 ms of send pauses and the module's
# turn-around, silence judged at the end of the 250 ms reply window. The upper bounds leave
# room for a loaded machine and Wine's own scheduling.
read -r answer answered_ms silent_ms < <("$wine_run" "$prefix" "$probe" 3 "$setting" 4800,n,8,1 | tr -d '\r')
if [ "$answer" != "$serial" ]; then
  echo "COM3 gave serial '$answer', expected '$serial'" >&2
  exit 1
fi
echo "COM3 ($device) answered with serial $serial in $answered_ms ms; silent transaction $silent_ms ms"
if [ "$answered_ms" -lt 9 ] || [ "$answered_ms" -gt 60 ]; then
  echo "the answered exchange took $answered_ms ms, expected 9 to 60" >&2
  exit 1
fi
if [ "$silent_ms" -lt 250 ] || [ "$silent_ms" -gt 320 ]; then
  echo "the silent transaction took $silent_ms ms, expected 250 to 320" >&2
  exit 1
fi

# The line's error counts through the Windows backend: whatever Wine reports for a pty, four
# counts or "not counted", and no crash.
errors="$("$wine_run" "$prefix" "$probe" --line-errors 3 "$setting" | tr -d '\r')" || {
  echo "the probe failed reading COM3's line errors" >&2
  exit 1
}
if ! [[ "$errors" =~ ^([0-9]+\ [0-9]+\ [0-9]+\ [0-9]+|not\ counted)$ ]]; then
  echo "COM3's line errors read '$errors', expected four counts or 'not counted'" >&2
  exit 1
fi
echo "COM3's line errors: $errors"
