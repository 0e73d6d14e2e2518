#!/usr/bin/env bash
# The tool against a simulated module on COM3 with a card on its reader, using settings
# and a journal of its own in a temporary folder: the user's settings, journal and real
# ports stay untouched.
# The simulator stops and the folder goes when the tool exits.
#
#   scripts/demo.sh BUILD_DIR [tool arguments]
#
# KORVEL_DEMO_TOOL names a program to run in the tool's place (the demo's own test).
set -euo pipefail

build="${1:?usage: scripts/demo.sh BUILD_DIR [tool arguments]}"
shift
tool="${KORVEL_DEMO_TOOL:-$build/ui/qt/korvel-tools}"
sim="$build/tools/korvel-module-sim"
card=0A1B2C3D

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "demo: no display; start it from a terminal in your desktop session (or over ssh -X)." >&2
  exit 1
fi

home="$(mktemp -d "${TMPDIR:-/tmp}/korvel-demo.XXXXXX")"
file="$home/VORDA/KORVEL_Tools.reg"
sim_pid=""
tool_pid=""

cleanup() {
  if [ -n "$tool_pid" ]; then kill "$tool_pid" 2>/dev/null || true; fi
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Every port but COM3 names no device, so the demo never opens a real one.
mkdir -p "$home/VORDA"
{
  printf 'Windows Registry Editor Version 5.00\n\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n'
  for n in $(seq 1 16); do printf '"COM%d"=""\n' "$n"; done
} >"$file"

"$sim" --register COM3 --registry-file "$file" --card "$card" >"$home/device" &
sim_pid=$!
# The simulator prints its device once it is registered.
for _ in $(seq 1 100); do
  if [ -s "$home/device" ] || ! kill -0 "$sim_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ ! -s "$home/device" ]; then
  echo "demo: the simulated module did not start" >&2
  exit 1
fi

echo "Simulated module on COM3 ($(head -n 1 "$home/device")), card $card on its reader."
echo "Click Scan Module, then Read Card. The simulator stops when you leave the tool."
# In the background, so a signal to this script reaches the trap at once.
XDG_CONFIG_HOME="$home" XDG_STATE_HOME="$home/state" "$tool" "$@" &
tool_pid=$!
wait "$tool_pid" || true
tool_pid=""
