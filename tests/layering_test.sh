#!/usr/bin/env bash
# The floors of the code, each using only those below it: platform/ (ground), link/,
# core/, and the faces on top: ui/qt/ (the window, with Qt) and cli/ (no GUI toolkit at all);
# tools/ beside link/. A header included across the rule, or a GUI toolkit below the
# window, fails this test.
#
# Usage: layering_test.sh SOURCE_DIR
set -uo pipefail
cd "${1:?usage: layering_test.sh SOURCE_DIR}" || exit 1

status=0
# floor: the project folders its files may include from
allowed() {
  case "$1" in
    platform) echo "platform" ;;
    link) echo "platform link" ;;
    core) echo "platform link core" ;;
    tools) echo "platform link tools" ;;
    cli) echo "platform link core cli" ;;
  esac
}

for floor in platform link core tools cli; do
  read -r -a may <<<"$(allowed "$floor")"
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$line")
    ok=0
    for folder in "${may[@]}"; do
      [ "$target" = "$folder" ] && ok=1
    done
    if [ "$ok" = 0 ]; then
      echo "$file: $floor/ may not include from $target/: ${line#*:}"
      status=1
    fi
  done < <(grep -rnE '^#include "[^/"]+/' "$floor" --include='*.h' --include='*.cpp')
  if grep -rnE '^#include <Q' "$floor" --include='*.h' --include='*.cpp'; then
    echo "$floor/: a GUI toolkit outside the window"
    status=1
  fi
done
exit "$status"
