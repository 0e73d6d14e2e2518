# shellcheck shell=bash
# Sourced by test.sh, run.sh and scripts/windows_stage.sh: configures a tree from a preset of
# CMakePresets.json.
#   korvel_configure PRESET DIR [cmake options...]
# DIR is the tree (the preset's own folder, or another). A tree configured earlier with another
# generator is configured anew, since a preset cannot change the generator of an existing tree.
korvel_configure() {
  local preset="$1" dir="$2"
  shift 2
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake --preset "$preset" -B "$dir" "$@" >/dev/null
}
