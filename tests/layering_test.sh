#!/usr/bin/env bash
# The floors of the code, each using only those below it: platform/ (ground), link/, core/,
# and the faces on top, side by side: ui/qt/ (the Qt window), ui/win32/ (the Win32 window)
# and cli/ (no GUI toolkit at all); tools/ beside link/; bench/ above the CLI and the Qt window;
# tests/ may use every floor. Qt only in the Qt window, its tests and its bench; the Win32 headers only in the Win32
# backends of a seam (*_win32.*), the Win32 window and the Windows tests. The build enforces
# the project's own includes too (cmake/Floors.cmake); this also reads the system headers,
# and files no build of this machine compiles.
#
# In platform/, an OS backend is <seam>_posix or <seam>_win32 beside its seam's header: a file
# that includes a POSIX-only or Win32 header is named so, each such file has its seam, and a
# file named after a seam with any other last word is refused. What a seam keeps to itself is
# under platform/detail/<seam>/ and only that seam's files include it (platform/<seam>.*,
# platform/<seam>_<os>.*, the folder itself); platform/detail/ alone holds what several seams
# share, for platform/ only. Tests may reach any of it; no public header includes it. The
# system's registry words (HKEY_CURRENT_USER, KEY_READ) are code only in the Win32 backends.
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

# qt_allowed FILE: the Qt window, its tests (not the Windows tests, not the fuzz checks) and
# its bench
qt_allowed() {
  case "$1" in
    ui/qt/* | bench/window_* | bench/rack_bench.cpp) return 0 ;;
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

# The POSIX-only system headers (the C and C++ standard headers are everywhere).
posix_headers='unistd|fcntl|termios|poll|pwd|grp|netdb|iconv|dirent|pty|signal|dlfcn|pthread'
posix_headers+='|sys/[a-z_]+|netinet/[a-z_]+|arpa/[a-z_]+|alsa/[a-z_]+|linux/[a-z_]+'

status=0
breach() {
  echo "$1"
  status=1
}

# seam_of FILE: the seam a file of platform/ belongs to, in $REPLY
seam_of() {
  case "$1" in
    platform/detail/*/*)
      REPLY=${1#platform/detail/}
      REPLY=${REPLY%%/*}
      ;;
    *)
      REPLY=${1##*/}
      REPLY=${REPLY%.*}
      REPLY=${REPLY%_posix}
      REPLY=${REPLY%_win32}
      ;;
  esac
}

# check_private FILE HEADER: a private header of platform/ only within its seam
check_private() {
  local file=$1 header=$2 seam
  [[ "$header" == platform/detail/* && "$file" != tests/* ]] || return 0
  if [[ "$file" == platform/*.h && "$file" != platform/detail/* ]]; then
    breach "$file: a public header includes a private one: \"$header\""
  elif [[ "$header" == platform/detail/*/* ]]; then
    seam=${header#platform/detail/}
    seam=${seam%%/*}
    if [[ "$file" != platform/* ]]; then
      breach "$file: a private header of platform/$seam outside its seam: \"$header\""
      return
    fi
    seam_of "$file"
    [ "$REPLY" = "$seam" ] ||
      breach "$file: a private header of platform/$seam outside its seam: \"$header\""
  elif [[ "$file" != platform/* ]]; then
    breach "$file: a private header of platform/ outside it: \"$header\""
  fi
}

check_quoted() {
  local file=$1 from=$2 header=$3 target folder
  if [[ "$header" != */* || "$header" == *..* ]]; then
    breach "$file: include \"$header\" by its floor (\"link/frame.h\"), not by a relative path"
    return
  fi
  check_private "$file" "$header"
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
  if [[ "$file" == platform/* && "$header" =~ ^($posix_headers)\.h$ &&
    "$file" != *_posix.cpp && "$file" != *_posix.h ]]; then
    breach "$file: a POSIX header outside a POSIX backend (<seam>_posix.cpp): <$header>"
  fi
}

# seam_header DIR SEAM: the seam's header, in DIR or a folder above it within platform/
seam_header() {
  local dir=$1
  while :; do
    [ -f "$dir/$2.h" ] && return 0
    [ "$dir" = platform ] && return 1
    dir=${dir%/*}
  done
}

# The suffix rule for one file of platform/.
check_suffix() {
  local file=$1 dir=${1%/*} base=${1##*/} prefix rest
  base=${base%.*}
  if [[ "$base" =~ ^(.+)_(posix|win32)$ ]]; then
    seam_header "$dir" "${BASH_REMATCH[1]}" ||
      breach "$file: a backend of no seam: no ${BASH_REMATCH[1]}.h beside it or above it"
    return
  fi
  # A seam's name followed by any other word: an OS backend under another name.
  prefix=
  rest=$base
  while [[ "$rest" == *_* ]]; do
    prefix+=${rest%%_*}
    rest=${rest#*_}
    if [ -f "$dir/$prefix.h" ]; then
      breach "$file: a backend of $dir/$prefix.h is named ${prefix}_posix or ${prefix}_win32"
      return
    fi
    prefix+=_
  done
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
while IFS= read -r file; do
  check_suffix "$file"
done < <(find platform -name '*.h' -o -name '*.cpp')

# The registry speaks its own words (RootKey::CurrentUser, RegistryAccess::Read, RegistryError);
# the system's (HKEY_CURRENT_USER, KEY_READ) are code only where the Win32 window or backends
# call the system. Comments and strings may name them: the .reg file spells its roots so.
windows_words='\bHKEY[A-Z_]*\b|\bKEY_(READ|WRITE|ALL_ACCESS|WOW64_[0-9]+KEY)\b'
while IFS= read -r file; do
  win32_allowed "$file" && continue
  while IFS= read -r hit; do
    breach "$file:${hit%%:*}: the system's registry words outside a Win32 backend: ${hit#*:}"
  done < <(sed -E 's#//.*$##; s#"([^"\\]|\\.)*"#""#g' "$file" | grep -nE "$windows_words")
done < <(grep -rlE "$windows_words" "${folders[@]}" --include='*.h' --include='*.cpp')
exit "$status"
