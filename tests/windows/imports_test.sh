#!/usr/bin/env bash
# Checks that Windows programs import only DLLs that every Windows system ships, so the
# .exe runs with no file beside it: no libstdc++, libgcc or winpthread DLL of the compiler.
#   imports_test.sh <objdump> <program.exe>...
set -euo pipefail

objdump="$1"
shift
# Windows' own libraries (compared without case; SetupAPI names the COM ports for the
# ports command), and the API sets that stand for them.
allowed='^(kernel32|user32|gdi32|advapi32|winmm|comctl32|comdlg32|shell32|shlwapi|ole32|oleaut32|uxtheme|dwmapi|msvcrt|ucrtbase|ws2_32|version|imm32|bcrypt|setupapi|cfgmgr32|ntdll|oleacc|uiautomationcore|api-ms-win-.*)\.dll$'

status=0
for program in "$@"; do
  mapfile -t dlls < <("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  if [ "${#dlls[@]}" -eq 0 ]; then
    echo "$program: no imports found (not a Windows program?)" >&2
    status=1
    continue
  fi
  for dll in "${dlls[@]}"; do
    if ! printf '%s\n' "$dll" | tr '[:upper:]' '[:lower:]' | grep -Eq "$allowed"; then
      echo "$program imports $dll, which Windows does not ship" >&2
      status=1
    fi
  done
  echo "$(basename "$program"): ${dlls[*]}"
done
exit "$status"
