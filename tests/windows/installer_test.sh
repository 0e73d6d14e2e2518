#!/usr/bin/env bash
# Installs the Windows setup program silently into a fresh Wine prefix, checks what it put
# where (korvel-cli.exe beside the program, the Start-menu entries of the tool and its rack
# window, its folder added to the user's PATH), starts the
# installed programs, then uninstalls and checks the settings survived and the PATH is the
# user's own again.
#   installer_test.sh <setup.exe> <zip> <work dir> [<window driver exe>]
# Needs wine and Xvfb (the program's window shows on an X server of the test's own).
set -euo pipefail
setup="$1" zip="$2" work="$3" driver="${4-}"

fail() {
  echo "installer_test: FAILED: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# An X server of its own for the program's window, never the caller's.
# shellcheck source=scripts/xvfb.sh
source "$(dirname "$0")/../../scripts/xvfb.sh"
korvel_start_xvfb "$work/xvfb.log" || fail "no X server"
trap 'wineserver -k 2>/dev/null || true; korvel_stop_xvfb' EXIT
wineboot -i >/dev/null 2>&1 || fail "wineboot"
wineserver -w

# The zip holds the bare programs and nothing they would need besides.
unzip -Z1 "$zip" | sort >"$work/zip.txt"
[ "$(tr '\n' ' ' <"$work/zip.txt")" = "korvel-cli.exe korvel-tools.exe " ] ||
  fail "zip holds: $(tr '\n' ' ' <"$work/zip.txt")"

# The user's own PATH, which the installer extends and the uninstaller gives back as it was.
user_path='C:\Tools;%USERPROFILE%\bin'
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$user_path" /f >/dev/null 2>&1 ||
  fail "reg add Path"
read_user_path() {
  wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Path *REG_EXPAND_SZ *//p'
}

wine "$setup" /S || fail "silent install exited $?"
wineserver -w
drive="$WINEPREFIX/drive_c"
dir="$drive/Program Files/VORDA/KORVEL V5 Tools"
for file in korvel-tools.exe korvel-cli.exe uninstall.exe; do
  [ -f "$dir/$file" ] || fail "$file not installed in $dir"
done
link="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/KORVEL V5 Tools/KORVEL V5 Tools.lnk"
[ -f "$link" ] || fail "no Start-menu entry"
# The rack window's entry starts the same program with --rack (a shortcut keeps its
# arguments as UTF-16; without the NULs they read as text).
rack_link="$(dirname "$link")/KORVEL V5 Rack.lnk"
[ -f "$rack_link" ] || fail "no Start-menu entry for the rack window"
tr -d '\000' <"$rack_link" | grep -q -- '--rack' || fail "the rack window's entry does not pass --rack"
tr -d '\000' <"$link" | grep -q -- '--rack' && fail "the tool's entry passes --rack"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KORVEL_Tools'
wine reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 || fail "not in the installed programs"
win_dir='C:\Program Files\VORDA\KORVEL V5 Tools'
[ "$(read_user_path)" = "$user_path;$win_dir" ] || fail "the user's PATH after installing: '$(read_user_path)'"

# A new console finds korvel-cli by name through that PATH.
version="$(wine cmd /c korvel-cli --version 2>/dev/null | tr -d '\r')"
[ "$version" = "korvel-cli $(basename "$setup" | sed -E 's/korvel-tools-(.*)-setup.exe/\1/')" ] ||
  fail "korvel-cli by name gave '$version'"

# The installed program starts: its window appears (with the driver), or at least it still
# runs after a few seconds.
program='C:\Program Files\VORDA\KORVEL V5 Tools\korvel-tools.exe'
wine "$program" &
pid=$!
if [ -n "$driver" ]; then
  wine "$driver" wait-window 60 || fail "the installed program showed no window"
else
  sleep 5
fi
kill -0 "$pid" 2>/dev/null || fail "the installed program ended at once"
wineserver -k
wait "$pid" 2>/dev/null || true
wineserver -w

# A setting saved by the program must outlive the uninstaller (the program keeps them in the
# 32-bit view of the registry).
settings_key='HKLM\Software\VORDA\KORVEL_Tools'
wine reg add "$settings_key" /v ScanCommNo /t REG_DWORD /d 3 /f /reg:32 >/dev/null 2>&1 || fail "reg add"
wine "$dir/uninstall.exe" /S '_?=C:\Program Files\VORDA\KORVEL V5 Tools' || fail "uninstall exited $?"
wineserver -w
[ ! -e "$dir/korvel-tools.exe" ] || fail "the program is still there after uninstalling"
[ ! -e "$dir/korvel-cli.exe" ] || fail "korvel-cli.exe is still there after uninstalling"
[ "$(read_user_path)" = "$user_path" ] || fail "the user's PATH after uninstalling: '$(read_user_path)'"
[ ! -e "$link" ] || fail "the Start-menu entry is still there after uninstalling"
[ ! -e "$rack_link" ] || fail "the rack window's Start-menu entry is still there after uninstalling"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "still listed as installed"
wine reg query "$settings_key" /v ScanCommNo /reg:32 2>/dev/null | grep -q 0x3 ||
  fail "the uninstaller removed the settings"
echo "installer_test: passed"
