#!/usr/bin/env bash
# korvel-cli.exe as a script or a user at the console uses it on Windows: korvel-module-sim
# (Linux) plays a module on a pty that Wine maps as COM3, and korvel-cli.exe runs against it
# as a process, its output and exit status read as the caller's shell reads them.
#   cli_test.sh <korvel-module-sim> <wine-run.sh> <prefix> <korvel-cli.exe> <without_output.exe>
# Exits 77 (skipped) when there is no Linux build of the simulator.
set -euo pipefail
# shellcheck source=tests/windows/com3_module.sh
source "$(dirname "$0")/com3_module.sh"

sim="$1" wine_run="$2" prefix="$3" cli="$4" without_output="$5"
if [ -z "$sim" ]; then
  echo "no Linux korvel-module-sim given (configure with -DKORVEL_LINUX_MODULE_SIM=...): skipped"
  exit 77
fi
if [ ! -x "$sim" ]; then
  echo "no Linux korvel-module-sim at $sim: skipped"
  exit 77
fi

# Wine reads the arguments it is given in the locale's encoding: UTF-8, as a user types them.
export LC_ALL=C.UTF-8

# Wine drops parity on a pty, so the line runs without (index 2 of the twelve settings).
setting="9600,n,8,1"
setting_index=2
# A serial number beyond ASCII: the module sends Ä as its Latin-1 byte, and every result and
# the journal show it, and --serial takes it, as the character.
serial="KV5WINÄ2"
card="0A1B2C3D"
user_key='HKCU\Software\VORDA\KORVEL_Tools'
work="$(mktemp -d)"
sim_pid=""
server_pid=""
scripted_pid=""
status=0

fail() {
  echo "cli_test: FAILED: $*" >&2
  status=1
}

reg() {
  "$wine_run" "$prefix" reg "$@" >/dev/null 2>&1
}

# The prefix is shared with the other tests: the settings this test gave and the scan
# saved go again, as does COM3.
cleanup() {
  [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true; }
  [ -z "$scripted_pid" ] || { kill "$scripted_pid" 2>/dev/null && wait "$scripted_pid" 2>/dev/null || true; }
  stop_module_on_com3
  reg delete "$user_key" /f /reg:32 || true
  rm -rf "$work"
}
trap cleanup EXIT

# korvel-cli.exe with the given arguments; its standard output in $work/out (without the
# console's carriage returns), standard error in $work/err and the exit status in $code.
run_cli() {
  code=0
  "$wine_run" "$prefix" "$cli" "$@" >"$work/out.raw" 2>"$work/err.raw" || code=$?
  tr -d '\r' <"$work/out.raw" >"$work/out"
  tr -d '\r' <"$work/err.raw" >"$work/err"
}

expect_status() {
  local what="$1" wanted="$2"
  if [ "$code" != "$wanted" ]; then
    fail "$what: exit status $code, expected $wanted; output: $(cat "$work/out") $(cat "$work/err")"
    return 1
  fi
}

start_module_on_com3 --setting "$setting" --serial "$serial" --card "$card"

# The module was last seen on COM3 at its setting, as the user's key remembers: the scan
# tries that port first, so no other COM port of this machine is opened.
reg delete "$user_key" /f /reg:32 || true
reg add "$user_key" /v ScanCommNo /t REG_DWORD /d 3 /f /reg:32
reg add "$user_key" /v ScanBaudRateNo /t REG_DWORD /d "$setting_index" /f /reg:32
reg add "$user_key" /v ScanBaudRate /t REG_SZ /d "$setting" /f /reg:32

run_cli --json scan
if expect_status "scan --json" 0; then
  result="$(cat "$work/out")"
  for field in '"command":"scan"' '"ok":true' '"port":3' "\"setting\":\"$setting\"" \
    "\"serial\":\"$serial\""; do
    [[ "$result" == *"$field"* ]] || fail "scan --json gave $result, without $field"
  done
fi

# The scan left its line in the journal (in the user's local application data); the journal
# command prints it last.
run_cli journal --serial "$serial"
if expect_status "journal" 0; then
  last="$(tail -n 1 "$work/out")"
  [[ "$last" == *'"face":"cli","operation":"scan","port":3,"device":"COM3"'* ]] ||
    fail "the journal's last line is not this scan: $last"
fi

# Two cards, each with its local time stamp and its offset from UTC, then the summary.
run_cli read-cards --count 2
if expect_status "read-cards --count 2" 0; then
  stamp='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}'
  cards="$(grep -cE "^$stamp  $card\$" "$work/out" || true)"
  [ "$cards" = 2 ] || fail "read-cards printed $cards cards: $(cat "$work/out")"
  grep -qx 'Read Card Ok (2 cards)' "$work/out" || fail "read-cards without its summary: $(cat "$work/out")"
fi

# A command line korvel-cli does not take: status 2, the usage error said both ways.
run_cli --json scan --bogus
if expect_status "a usage error" 2; then
  grep -q '"ok":false' "$work/out" || fail "the usage error without its JSON result: $(cat "$work/out")"
  grep -q "unknown option '--bogus'" "$work/err" || fail "the usage error not said: $(cat "$work/err")"
fi

# COM255, beyond the window's sweep, is a port a command may name; 256 is not.
run_cli info --port 256
expect_status "--port 256" 2 || true

# The arguments arrive as typed: a full-width digit is no digit (the ANSI code page's best fit
# would make COM3 of it), and a serial number is compared character for character.
for refused in "--port ３" "--setting ９６００,n,8,1" "--count ５"; do
  read -r option value <<<"$refused"
  run_cli read-cards "$option" "$value"
  if expect_status "read-cards $refused" 2; then
    grep -q "'$value' for $option" "$work/err" || fail "$refused refused as: $(cat "$work/err")"
  fi
done
run_cli --json info --serial "$serial"
if expect_status "info --serial $serial" 0; then
  grep -q "\"serial\":\"$serial\"" "$work/out" || fail "info --serial $serial gave: $(cat "$work/out")"
fi
run_cli info --serial "Ä€漢字"
if expect_status "info --serial of another module" 1; then
  grep -q "holds the module $serial, not Ä€漢字: nothing more was sent to it" "$work/err" ||
    fail "another module's serial said as: $(cat "$work/err")"
fi

# --device takes the port's own names, and says the port by its name; other names are no port.
for name in 'COM3' '\\.\COM3' 'com3'; do
  run_cli --json info --device "$name" --setting "$setting"
  if expect_status "info --device $name" 0; then
    grep -q "\"port\":3,\"device\":\"COM3\",\"setting\":\"$setting\",\"serial\":\"$serial\"" \
      "$work/out" || fail "info --device $name gave: $(cat "$work/out")"
  fi
done
run_cli info --device COM3 --port 5
if expect_status "--device COM3 with --port 5" 2; then
  grep -q -- "--port 5 and --device COM3 name two ports" "$work/err" ||
    fail "two ports refused as: $(cat "$work/err")"
fi
for name in NUL CON '\\.\NUL' COM256; do
  run_cli info --device "$name" --setting "$setting"
  if expect_status "info --device $name" 2; then
    grep -qF "bad value '$name' for --device (a port COM1-COM255 as COMn or "'\\.\COMn' "$work/err" ||
      fail "--device $name refused as: $(cat "$work/err")"
  fi
done

# A result that cannot be written is a failure, as on Linux: a standard output that is closed,
# or none at all (a detached process). The command itself runs.
code=0
"$wine_run" "$prefix" "$cli" info >&- 2>"$work/err.raw" || code=$?
tr -d '\r' <"$work/err.raw" >"$work/err"
if expect_status "info with standard output closed" 1; then
  grep -qx 'korvel-cli: the output could not be written (Bad file descriptor)' "$work/err" ||
    fail "a closed standard output said as: $(cat "$work/err")"
fi
run_cli_without_output() {
  code=0
  "$wine_run" "$prefix" "$without_output" "Z:${cli//\//\\}" "$@" 2>"$work/err.raw" || code=$?
  tr -d '\r' <"$work/err.raw" >"$work/err"
}
run_cli_without_output info
if expect_status "info without a standard output" 1; then
  grep -qx 'korvel-cli: the output could not be written (Bad file descriptor)' "$work/err" ||
    fail "no standard output said as: $(cat "$work/err")"
fi

# Ctrl-C: Wine hands the process's SIGINT to the console's control handler as CTRL_C_EVENT.
# The command stops between two exchanges with status 130, and the port is free at once for
# the next command.
"$wine_run" "$prefix" "$cli" read-cards --seconds 60 >"$work/cards.raw" 2>"$work/cards.err" &
cards_pid=$!
for _ in $(seq 100); do
  grep -q "$card" "$work/cards.raw" && break
  sleep 0.1
done
kill -INT "$cards_pid"
code=0
wait "$cards_pid" || code=$?
if [ "$code" != 130 ]; then
  fail "read-cards stopped by Ctrl-C: exit status $code, expected 130"
elif ! tr -d '\r' <"$work/cards.err" | grep -qx 'korvel-cli: interrupted'; then
  fail "read-cards stopped by Ctrl-C said: $(cat "$work/cards.err")"
fi
run_cli info
if expect_status "info after the stop" 0; then
  grep -qx "COM3 $setting" "$work/out" || fail "info after the stop: $(cat "$work/out")"
fi

# The same module behind a device server: ser2net (when installed) serves its pty as raw TCP
# on loopback, and korvel-cli.exe reaches it through Winsock.
ser2net="$(command -v ser2net || true)"
if [ -n "$ser2net" ]; then
  tcp_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  printf '%%YAML 1.1\n---\nconnection: &raw\n  accepter: tcp,127.0.0.1,%s\n  connector: serialdev,%s,9600n81,local\n' \
    "$tcp_port" "$device" >"$work/ser2net.yaml"
  "$ser2net" -n -c "$work/ser2net.yaml" >/dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    (: <"/dev/tcp/127.0.0.1/$tcp_port") 2>/dev/null && break
    sleep 0.1
  done
  sleep 0.1  # it closes the device of that probe again
  run_cli --json info --device "tcp://127.0.0.1:$tcp_port" --setting "$setting"
  if expect_status "info over raw TCP" 0; then
    grep -q "\"device\":\"tcp://127.0.0.1:$tcp_port\",\"setting\":\"$setting\",\"serial\":\"$serial\"" \
      "$work/out" || fail "info over raw TCP gave: $(cat "$work/out")"
  fi
  kill "$server_pid" && wait "$server_pid" 2>/dev/null || true
  server_pid=""
else
  echo "cli_test: ser2net is not installed: the device server case is skipped"
fi

# Device servers that misbehave, played by the tests' scripted server (a Linux program of the
# same build as the simulator), reached through Winsock: Ctrl-C stops a line that streams
# without end after a reply, and the wait for acknowledgements that do not come, at once with
# status 130; a server that sets another baud rate than asked fails the open and says so; a
# refused connection is no device.
scripted="$(dirname "$sim")/../tests/support/korvel-scripted-server"
start_scripted() {
  start_with_first_line "$work/scripted.out" "$scripted" "$@"
  scripted_pid="$started_pid"
  scripted_port="$first_line"
}
stop_scripted() {
  kill "$scripted_pid" 2>/dev/null && wait "$scripted_pid" 2>/dev/null || true
  scripted_pid=""
}
# Ctrl-C once the server's trouble began; the exit status, and how long the stop took.
stop_in_the_trouble() {
  local what="$1"
  shift
  "$wine_run" "$prefix" "$cli" "$@" >"$work/stopped.raw" 2>"$work/stopped.err" &
  local pid=$! started took
  for _ in $(seq 100); do
    grep -q trouble "$work/scripted.out" && break
    sleep 0.1
  done
  sleep 0.3
  started="$(date +%s%N)"
  kill -INT "$pid"
  code=0
  wait "$pid" || code=$?
  took=$((($(date +%s%N) - started) / 1000000))
  if [ "$code" != 130 ]; then
    fail "$what, stopped by Ctrl-C: exit status $code, expected 130"
  elif ! tr -d '\r' <"$work/stopped.err" | grep -qx 'korvel-cli: interrupted'; then
    fail "$what, stopped by Ctrl-C, said: $(cat "$work/stopped.err")"
  fi
  # Wine hands the signal on to the console's handler: allow it its own time.
  [ "$took" -lt 3000 ] || fail "$what took $took ms to stop"
}
if [ -x "$scripted" ]; then
  start_scripted --module "$setting" --then stream
  stop_in_the_trouble "a stream after a reply" \
    info --device "rfc2217://127.0.0.1:$scripted_port" --setting "$setting"
  stop_scripted

  start_scripted --module "$setting" --ack-delay 5000
  stop_in_the_trouble "a line setting not acknowledged" \
    info --device "rfc2217://127.0.0.1:$scripted_port" --setting "$setting"
  stop_scripted
  # Nothing listens there now.
  run_cli info --device "tcp://127.0.0.1:$scripted_port" --setting "$setting"
  if expect_status "a refused connection" 1; then
    grep -q ": no device (" "$work/err" || fail "a refused connection said: $(cat "$work/err")"
  fi

  start_scripted --module "$setting" --wrong baud
  run_cli info --device "rfc2217://127.0.0.1:$scripted_port" --setting "$setting"
  if expect_status "a server that sets baud rate 0" 1; then
    grep -q "the device server acknowledged baud rate 0, not 9600" "$work/err" ||
      fail "a server that sets baud rate 0 said: $(cat "$work/err")"
  fi
  stop_scripted
else
  echo "cli_test: no korvel-scripted-server at $scripted: the misbehaving servers are skipped"
fi

# No module: the simulator is gone and COM3 with it. Status 1, the reason in the result.
stop_module_on_com3
run_cli --json info
if expect_status "info without a module" 1; then
  grep -q '"ok":false' "$work/out" || fail "no JSON failure without a module: $(cat "$work/out")"
fi
run_cli info --port 255 --setting "$setting"
if expect_status "info on COM255, which names no port here" 1; then
  # The port is its own device on Windows: named once.
  grep -q '^korvel-cli: COM255: no device (' "$work/err" || fail "COM255 refused as: $(cat "$work/err")"
fi

[ "$status" = 0 ] && echo "cli_test: passed (COM3 at $device, serial $serial)"
exit "$status"
