#!/usr/bin/env bash
# The floors of the code, each using only those below it: platform/ (ground), link/, core/,
# and the faces on top, side by side: ui/qt/ (the Qt window), ui/win32/ (the Win32 window)
# and cli/ (no GUI toolkit at all); tools/ beside link/; bench/ above the CLI and the Qt window;
# tests/ may use every floor. Qt only in the Qt window, its tests and its bench; the Win32 headers only in the Win32
# backends of a seam (*_win32.*), the Win32 window and the Windows tests. The build enforces
# the project's own includes too (cmake/Floors.cmake); this also reads the system headers,
# and files no build of this machine compiles.
#
# Usage: layering_test.sh SOURCE_DIR
set -uo pipefail
cd "${1:?usage: layering_test.sh SOURCE_DIR}" || exit 1

folders=(platform link core tools cli ui/qt ui/win32 bench tests)

# floor PATH: the floor of a file or header, in $REPLY (no subshell: this runs per line)
floor() {
  case "$1" in
    ui/*/*)
      REPLY=${1#ui/}
      REPLY=ui/${REPLY%%/*}
      ;;
    *) REPLY=${1%%/*} ;;
  esac
}

# The floors each floor's files may include from.
declare -A allowed=(
  [platform]="platform"
  [link]="platform link"
  [core]="platform link core"
  [tools]="platform link tools"
  [cli]="platform link core cli"
  [ui/qt]="platform link core ui/qt"
  [ui/win32]="platform link core ui/win32"
  [bench]="platform link core tools cli ui/qt tests bench"
  [tests]="${folders[*]}"
)

# qt_allowed FILE: the Qt window and its tests (not the Windows tests, not the fuzz checks)
qt_allowed() {
  case "$1" in
    ui/qt/* | bench/rack_bench.cpp) return 0 ;;
    tests/windows/* | tests/fuzz/*) return 1 ;;
    tests/*) return 0 ;;
  esac
  return 1
}

# win32_allowed FILE: a seam's Win32 backend, the Win32 window, the Windows tests
win32_allowed() {
  case "$1" in
    platform/*_win32.cpp | platform/*_win32.h | tests/support/*_win32.cpp) return 0 ;;
    ui/win32/* | tests/windows/*) return 0 ;;
  esac
  return 1
}

win32_headers='windows|winsock2|ws2tcpip|winioctl|winreg|winerror|windowsx|commctrl|commdlg'
win32_headers+='|uxtheme|vsstyle|shlobj|shellapi|objbase|knownfolders|setupapi|devguid|dbt|sddl'
win32_headers+='|mmsystem|tlhelp32|io'

status=0
breach() {
  echo "$1"
  status=1
}

check_quoted() {
  local file=$1 from=$2 header=$3 target folder
  if [[ "$header" != */* || "$header" == *..* ]]; then
    breach "$file: include \"$header\" by its floor (\"link/frame.h\"), not by a relative path"
    return
  fi
  floor "$header"
  target=$REPLY
  for folder in ${allowed[$from]}; do
    [ "$target" = "$folder" ] && return
  done
  breach "$file: $from/ may not include from $target/: \"$header\""
}

check_system() {
  local file=$1 header=$2
  if [[ "$header" =~ ^(Q|qpa/|private/q) ]] && ! qt_allowed "$file"; then
    breach "$file: Qt outside the Qt window and its tests: <$header>"
  fi
  if [[ "${header,,}" =~ ^($win32_headers)\.h$ ]] && ! win32_allowed "$file"; then
    breach "$file: a Win32 header outside the Win32 backends and window: <$header>"
  fi
}

while IFS= read -r line; do
  file=${line%%:*}
  text=${line#*:}
  floor "$file"
  from=$REPLY
  if [[ "$text" =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    check_quoted "$file" "$from" "${BASH_REMATCH[1]}"
  elif [[ "$text" =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
    check_system "$file" "${BASH_REMATCH[1]}"
  fi
done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include' "${folders[@]}" \
  --include='*.h' --include='*.cpp' --include='*.rc.in')
exit "$status"
