# shellcheck shell=bash
# Sourced by the test stages that need an X server. They never use one they find (DISPLAY is
# the caller's and may be gone, busy or another user's): each starts its own and ends it by PID.
#   korvel_start_xvfb LOG   starts Xvfb on a free display, exports DISPLAY and sets KORVEL_XVFB_PID
#   korvel_stop_xvfb        ends it
KORVEL_XVFB_PID=

korvel_start_xvfb() {
  local log=$1 number_file display="" tries
  number_file=$(mktemp "${TMPDIR:-/tmp}/korvel-xvfb.XXXXXX")
  # -displayfd picks a free display and writes its number once the server takes clients;
  # -noreset keeps it up between clients.
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$number_file" >"$log" 2>&1 &
  KORVEL_XVFB_PID=$!
  for ((tries = 0; tries < 300; tries++)); do
    display=$(head -n 1 "$number_file")
    [ -n "$display" ] && break
    kill -0 "$KORVEL_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  if [ -z "$display" ]; then
    echo "Xvfb gave no display within 30 s:" >&2
    cat "$log" >&2
    korvel_stop_xvfb
    return 1
  fi
  export DISPLAY=":$display"
}

korvel_stop_xvfb() {
  [ -n "$KORVEL_XVFB_PID" ] || return 0
  kill "$KORVEL_XVFB_PID" 2>/dev/null || true
  wait "$KORVEL_XVFB_PID" 2>/dev/null || true
  KORVEL_XVFB_PID=
}
