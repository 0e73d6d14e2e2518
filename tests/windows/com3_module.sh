# shellcheck shell=bash
# Sourced by the Wine tests that talk to a module on COM3: korvel-module-sim (Linux) plays it
# on a pty, and the Wine prefix maps that pty as COM3. Uses $sim, $wine_run, $prefix, $work.

# Starts a program that says where it serves on its first line (the rest of its words after),
# its output in the file `out`; sets $started_pid and $first_line.
start_with_first_line() {
  local out="$1"
  shift
  "$@" >"$out" &
  started_pid=$!
  for _ in $(seq 50); do
    [ -s "$out" ] && break
    sleep 0.1
  done
  first_line="$(head -n 1 "$out")"
}

# Starts the simulator with the given options and maps its pty as COM3; sets $sim_pid and
# $device. Ends the script when the simulator gives no pty.
start_module_on_com3() {
  start_with_first_line "$work/sim.out" "$sim" "$@"
  sim_pid="$started_pid"
  device="$first_line"
  [ -c "$device" ] || { echo "the simulator gave no pty: '$device'" >&2; exit 1; }
  # The prefix must exist before its dosdevices folder can be used.
  "$wine_run" "$prefix" cmd /c exit 0 >/dev/null 2>&1 || true
  ln -sfn "$device" "$prefix/dosdevices/com3"
}

# Ends the simulator and takes COM3 away again: the prefix is shared with the other tests.
stop_module_on_com3() {
  if [ -n "${sim_pid-}" ]; then
    kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
  fi
  sim_pid=""
  rm -f "$prefix/dosdevices/com3"
}
