#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and checks what is in it:
# file name, control fields, dependencies, the installed files, that lintian, appstreamcli
# and desktop-file-validate find nothing wrong, and that the packaged tool starts.
# Usage: scripts/check-package.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/check-package.sh BUILD_DIR}

# The validators come from lintian, appstream and desktop-file-utils (scripts/deps.sh).
for tool in lintian appstreamcli desktop-file-validate; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-package: $tool is missing; scripts/deps.sh lists the package that has it" >&2
    exit 1
  fi
done

ICON_SIZES=(16 24 32 48 64 72 128)
METAINFO=com.vorda.korvel_tools.metainfo.xml
NEEDED=(libqt6widgets6 libqt6gui6 libqt6core6 libasound2 qt6-qpa-plugins fonts-liberation)
CJK_FONTS=(fonts-wqy-zenhei fonts-noto-cjk)

failures=0
fail() {
  echo "check-package: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A stale package of an older version would match the same pattern.
rm -f "$build"/korvel-tools_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  echo "check-package: cpack failed" >&2
  exit 1
}
debs=("$build"/korvel-tools_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "check-package: expected one korvel-tools_*.deb in $build, found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }

check_control() {
  local arch version
  arch=$(dpkg --print-architecture)
  version=$(field Version)
  [ "$(basename "$deb")" = "korvel-tools_${version}_${arch}.deb" ] ||
    fail "file name $(basename "$deb") is not korvel-tools_${version}_${arch}.deb"
  [ "$(field Package)" = korvel-tools ] || fail "Package is '$(field Package)'"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
  [ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
  [[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
  [ -n "$(field Description | head -n1)" ] || fail "Description has no summary line"
}

# Each Depends entry, one per line, without version constraints: "a | b".
depends_entries() {
  field Depends | tr ',' '\n' | sed -E 's/\([^)]*\)//g; s/[[:space:]]+/ /g; s/^ //; s/ $//'
}

check_depends() {
  local entries pkg
  entries=$(depends_entries)
  # Each needed package as an entry of its own or its first choice (shlibs may add alternatives).
  for pkg in "${NEEDED[@]}"; do
    grep -qE -- "^${pkg}( \||$)" <<<"$entries" || fail "Depends lacks $pkg: $(field Depends)"
  done
  grep -qx -- "${CJK_FONTS[0]} | ${CJK_FONTS[1]}" <<<"$entries" ||
    fail "Depends lacks '${CJK_FONTS[0]} | ${CJK_FONTS[1]}': $(field Depends)"
}

check_listing() {
  local listing path
  listing=$(dpkg-deb -c "$deb" | awk '{print $1, $6}')
  for path in ./usr/bin/korvel-tools ./usr/bin/korvel-cli ./usr/bin/korvel-module-sim; do
    grep -q -- "^-rwxr-xr-x $path\$" <<<"$listing" || fail "no executable $path"
  done
  for path in ./usr/share/applications/korvel-tools{,-rack}.desktop \
    ./usr/share/bash-completion/completions/korvel-cli \
    ./usr/share/man/man1/{korvel-tools,korvel-cli,korvel-module-sim}.1.gz \
    ./usr/share/doc/korvel-tools/{copyright,changelog.Debian.gz} \
    "./usr/share/metainfo/$METAINFO" ./usr/share/lintian/overrides/korvel-tools; do
    grep -q -- "^-rw-r--r-- $path\$" <<<"$listing" || fail "no $path"
  done
  local size
  for size in "${ICON_SIZES[@]}"; do
    path="./usr/share/icons/hicolor/${size}x${size}/apps/korvel-tools.png"
    grep -q -- "^-rw-r--r-- $path\$" <<<"$listing" || fail "no $path"
  done
  # Everything belongs under /usr, and nothing of the build (headers, static libraries) leaks in.
  if grep -v ' ./usr/' <<<"$listing" | grep -q .; then
    fail "files outside /usr: $(grep -v ' ./usr/' <<<"$listing" | tr '\n' ' ')"
  fi
  if grep -E '/include/|/usr/local/|\.a$|\.h$' <<<"$listing" | grep -q .; then
    fail "build files in the package: $(grep -E '/include/|/usr/local/|\.a$|\.h$' <<<"$listing")"
  fi
}

# Width and height from a PNG's IHDR chunk (big-endian at bytes 16 and 20).
png_size() {
  local hex
  hex=$(od -An -tx1 -j0 -N24 "$1" | tr -d ' \n')
  [ "${hex:0:16}" = 89504e470d0a1a0a ] || return 1
  echo "$((16#${hex:32:8}))x$((16#${hex:40:8}))"
}

check_files() {
  local root=$work/root size png got
  dpkg-deb -x "$deb" "$root"
  for size in "${ICON_SIZES[@]}"; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/korvel-tools.png
    [ -f "$png" ] || continue
    got=$(png_size "$png") || got="not a PNG"
    [ "$got" = "${size}x${size}" ] || fail "icon ${size}x${size} is $got"
  done
  local desktop=$root/usr/share/applications/korvel-tools.desktop
  [ -f "$desktop" ] || return 0
  grep -qx 'Exec=korvel-tools' "$desktop" || fail "desktop file does not start korvel-tools"
  grep -qx 'Icon=korvel-tools' "$desktop" || fail "desktop file does not name the icon"
  desktop=$root/usr/share/applications/korvel-tools-rack.desktop
  [ -f "$desktop" ] || return 0
  grep -qx 'Exec=korvel-tools --rack' "$desktop" || fail "rack desktop file does not start the rack"
}

# The upstream part of the package's version: what the programs say of themselves.
upstream_version() { local version; version=$(field Version); echo "${version%-*}"; }

# The Debian changelog's newest entry is the package's version, and the metainfo's newest
# release its upstream version; the copyright file is machine-readable.
check_documents() {
  local root=$work/root got
  local changelog=$root/usr/share/doc/korvel-tools/changelog.Debian.gz
  if [ -f "$changelog" ]; then
    got=$(zcat "$changelog" | sed -nE '1s/^korvel-tools \(([^)]*)\).*/\1/p')
    [ "$got" = "$(field Version)" ] ||
      fail "changelog.Debian.gz is for '$got', not $(field Version)"
  fi
  local copyright=$root/usr/share/doc/korvel-tools/copyright
  local format='Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
  if [ -f "$copyright" ] && ! grep -qx -- "$format" "$copyright"; then
    fail "the copyright file is not machine-readable (no Format line)"
  fi
  local metainfo=$root/usr/share/metainfo/$METAINFO
  if [ -f "$metainfo" ]; then
    got=$(sed -nE 's/.*<release version="([^"]*)".*/\1/p' "$metainfo" | head -n1)
    [ "$got" = "$(upstream_version)" ] ||
      fail "$METAINFO's newest release is '$got', not $(upstream_version)"
  fi
}

# Debian's and the desktop's own validators: an error or a warning from any of them fails.
check_validators() {
  local root=$work/root
  # Only errors and warnings show and fail; lintian's note about running as root is no finding.
  if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    grep -v '^running with root privileges is not recommended!$' "$work/lintian.log" >&2 || true
    fail "lintian finds errors or warnings"
  fi
  local metainfo=$root/usr/share/metainfo/$METAINFO
  if [ -f "$metainfo" ] &&
    ! appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1; then
    cat "$work/appstream.log" >&2
    fail "appstreamcli validate rejects $METAINFO"
  fi
  # It ends with 0 after warnings: anything it prints but a hint counts.
  local name desktop
  for name in korvel-tools.desktop korvel-tools-rack.desktop; do
    desktop=$root/usr/share/applications/$name
    if [ -f "$desktop" ] &&
      { ! desktop-file-validate --no-hints "$desktop" >"$work/desktop.log" 2>&1 ||
        [ -s "$work/desktop.log" ]; }; then
      cat "$work/desktop.log" >&2
      fail "desktop-file-validate finds errors or warnings in $name"
    fi
  done
}

# The packaged binary, not the build's, must come up and stay up; settings go to a temp folder.
check_starts() {
  local tool=$work/root/usr/bin/korvel-tools status=0
  [ -x "$tool" ] || return 0
  mkdir -p "$work/config"
  XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen \
    timeout --kill-after=5 3 "$tool" >"$work/start.log" 2>&1 || status=$?
  if [ "$status" -ne 124 ]; then
    cat "$work/start.log" >&2
    fail "packaged korvel-tools ended with status $status within 3 s instead of running"
  fi
}

# The packaged command-line tool answers, the manual pages are each their program's and
# the completion parses.
check_cli() {
  local root=$work/root got name
  [ -x "$root/usr/bin/korvel-cli" ] || return 0
  got=$(XDG_CONFIG_HOME=$work/config "$root/usr/bin/korvel-cli" --version 2>&1) || true
  [ "$got" = "korvel-cli $(upstream_version)" ] || fail "korvel-cli --version says '$got'"
  local man
  for name in korvel-tools korvel-cli korvel-module-sim; do
    man=$root/usr/share/man/man1/$name.1.gz
    if [ -f "$man" ] && ! zcat "$man" | grep -q "^\\.TH ${name^^} 1"; then
      fail "$name.1.gz is not the $name manual page"
    fi
  done
  local completion=$root/usr/share/bash-completion/completions/korvel-cli
  if [ -f "$completion" ] && ! bash -n "$completion"; then
    fail "the korvel-cli completion does not parse"
  fi
}

check_control
check_depends
check_listing
check_files
check_documents
check_validators
check_cli
check_starts

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures problem(s) in $deb" >&2
  exit 1
fi
echo "check-package: $deb is complete"
echo "  Depends: $(field Depends)"
