#!/usr/bin/env bash
# The window as a screen reader reads it: korvel-tools on an X server of its own, read over
# AT-SPI in each language on a fresh start. Skipped (exit 77) when the X server, the session
# bus, the AT-SPI bus or Python's Atspi bindings are not installed.
#
# Usage: atspi_test.sh KORVEL_TOOLS READER   (READER: tests/atspi_read_window.py)
set -uo pipefail

tool=$1
reader=$2

skip() {
  echo "SKIPPED: $* (scripts/deps.sh installs it)"
  exit 77
}

command -v Xvfb >/dev/null || skip "no Xvfb (package xvfb)"
command -v dbus-run-session >/dev/null || skip "no dbus-run-session (package dbus-daemon)"
[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ] ||
  skip "no AT-SPI bus service org.a11y.Bus (package at-spi2-core)"
# The Debian bindings belong to the system's Python, whatever python3 comes first on PATH.
python=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || skip "no Python with the Atspi bindings (packages python3-gi gir1.2-atspi-2.0)"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-atspi-test.XXXXXX")
xvfb_pid=
stop_display() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}
trap 'stop_display; rm -rf "$work"' EXIT

# An X server of its own for each reading: the AT-SPI bus launcher publishes its bus's
# address on the root window, and one stopped on a hang would leave it there. -displayfd
# picks a free display and writes its number once the server takes clients; -noreset keeps
# the server up when its last client goes, as the reader's first look at the root window
# does before the tool connects (a resetting server refuses the tool meanwhile).
start_display() {
  coproc X_SERVER {
    exec Xvfb -displayfd 1 -nolisten tcp -noreset -screen 0 1024x768x24 2>"$work/xvfb.log"
  }
  xvfb_pid=$X_SERVER_PID
  local display=
  read -r -t 30 -u "${X_SERVER[0]}" display
  if [ -z "$display" ]; then
    echo "FAIL: Xvfb gave no display within 30 s:"
    cat "$work/xvfb.log"
    return 1
  fi
  export DISPLAY=":$display"
}

failures=0

# LINE PIECE...: LINE starts with the first piece and holds each further one after the last.
line_has() {
  local rest=$1 piece
  shift
  [[ $rest == "$1"* ]] || return 1
  rest=${rest#"$1"}
  shift
  for piece; do
    [[ $rest == *"$piece"* ]] || return 1
    rest=${rest#*"$piece"}
  done
}

# WHAT PIECE...: some line of the tree, indentation aside, is like that.
expect() {
  local what=$1 line
  shift
  while IFS= read -r line; do
    line_has "${line#"${line%%[! ]*}"}" "$@" && return 0
  done <"$tree"
  printf 'FAIL (%s) %s: no line like:' "$language" "$what"
  printf ' [%s]' "$@"
  printf '\n'
  failures=$((failures + 1))
}

# NAME LANGUAGE [scan]: the window read into $work/NAME.txt ($tree); false, the failure
# counted, when it could not be read.
read_window() {
  local name=$1
  tree="$work/$name.txt"
  start_display || exit 1
  # The reader's own deadlines come first; this one only stops a hang.
  dbus-run-session -- timeout 120 "$python" "$reader" "$tool" "${2:-$name}" "$tree" ${3:+"$3"} \
    >"$work/$name.log" 2>&1
  local status=$?
  stop_display
  if [ "$status" -ne 0 ]; then
    echo "FAIL ($name): the window could not be read:"
    cat "$work/$name.log"
    failures=$((failures + 1))
    return 1
  fi
}

# LANGUAGE TITLE MESSAGE SERIAL VERSION CUSTOMER BAUD_LABEL, then the captions of the buttons
# Scan, Baud Rate, Clear, Read Card and Exit.
check_language() {
  language=$1
  local title=$2 message=$3 serial=$4 version=$5 customer=$6 baud=$7 earlier=$failures
  local -a captions=("${@:8}")
  read_window "$language" || return

  expect "window title" "" "@0,0 459x425 name=\"$title\" "
  local -a places=("8,88 441x41" "8,166 441x43" "8,248 441x41" "8,296 441x41" "8,376 441x41")
  local i
  for i in "${!places[@]}"; do
    expect "button at ${places[i]}" "push button @${places[i]} name=\"${captions[i]}\" "
  done
  expect "English button" 'push button @8,344 137x24 name="English" '
  expect "baud rate label" "label @8,141 217x22 name=\"$baud\" "
  expect "lock check box" 'check box @432,140 17x17 name="chkLock" '
  expect "baud rate list" 'combo box @232,136 193x28 name="19200,e,8,1" '
  local items
  items=$(sed -n 's/^ *list item @hidden name="\([^"]*\)".*/\1/p' "$tree" | paste -sd ' ')
  if [ "$items" != "4800,n,8,1 4800,e,8,1 9600,n,8,1 9600,e,8,1 19200,n,8,1 19200,e,8,1 \
38400,n,8,1 38400,e,8,1 57600,n,8,1 57600,e,8,1 115200,n,8,1 115200,e,8,1" ]; then
    echo "FAIL ($language) baud rate list items: [$items]"
    failures=$((failures + 1))
  fi

  # The panels paint their captions themselves: static text, named by what they show.
  expect "panel pnMsg" "label @8,4 441x40 name=\"$message\" " " text=\"$message\""
  expect "panel pnSerial" "label @8,48 169x33 name=\"$serial\" " " text=\"$serial\""
  expect "panel pnVersion" "label @184,48 265x33 name=\"$version\" " " text=\"$version\""
  expect "panel pnCustomer" "label @8,216 441x28 name=\"$customer\" " " text=\"$customer\""
  # The lamp is only a colour: its description tells it.
  expect "lamp shComm" "" "@414,12 23x20 " ' description="red"'

  if [ "$failures" -ne "$earlier" ]; then
    echo "--- the tree read in $language:"
    cat "$tree"
  fi
}

stars='******************************'
check_language English "KORVEL V5 Tools 0102" "Start Scan Module!" "S/N : ________" \
  "VER : ________________" "Customer : $stars" "BaudRate:" \
  "Scan Module" "Set Module Baud Rate (Reset)" "Clear Customer Register" "Read Card" "Exit"
check_language ChineseGB "KORVEL V5 工具程式 0102" "请先扫描模组!" "序号 : ________" \
  "版本 : ________________" "注册单位 : $stars" "通讯速度:" \
  "扫描模组" "设定通讯速度(重置)" "清除注册单位" "读取卡片" "结束"
check_language ChineseBIG5 "KORVEL V5 工具程式 0102" "請先掃描模組!" "序號 : ________" \
  "版本 : ________________" "註冊單位 : $stars" "通訊速度:" \
  "掃描模組" "設定通訊速度(重置)" "清除註冊單位" "讀取卡片" "結束"

# After a scan that found nothing, the message panel's description says what each port showed:
# COM1 is /dev/null, the other ports have no device.
language=scan
if read_window scan English scan; then
  before=$failures
  expect "panel pnMsg after a failed scan" 'label @8,4 441x40 name="Module Not Find"' \
    ' description="COM1: not-a-terminal: the device is not a serial line: map the port to the module'"'"'s adapter\n15 ports without a device"'
  [ "$failures" -ne "$before" ] && cat "$tree"
fi

if [ "$failures" -ne 0 ]; then
  echo "atspi_test: FAILED ($failures checks failed)"
  exit 1
fi
echo "atspi_test: the window read over AT-SPI in English, ChineseGB and ChineseBIG5"
