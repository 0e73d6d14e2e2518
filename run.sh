#!/usr/bin/env bash
# Builds KORVEL V5 Tools (installing missing Debian packages first) and starts it.
#   ./run.sh          the tool, with your own settings and ports
#   ./run.sh --demo   the tool against a simulated module on COM3 (scripts/demo.sh)
set -euo pipefail
cd "$(dirname "$0")"

demo=0
if [ "${1:-}" = "--demo" ]; then
  demo=1
  shift
fi
# A window needs a display, or a Qt platform chosen by hand (QT_QPA_PLATFORM=offscreen).
has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]
}
no_display() {
  echo "run.sh: no display; start it from a terminal in your desktop session (or over ssh -X)." >&2
  exit 1
}
# Said before the build, not after it.
if [ "$demo" = 1 ] && ! has_display; then
  no_display
fi

source scripts/deps.sh
korvel_ensure_build_deps

# A tree of its own: an optimised build without the tests' -Werror and debug info, which
# neither reuses nor disturbs the test trees of test.sh: the run preset of CMakePresets.json.
build="build-run"
# shellcheck source=scripts/configure.sh
source scripts/configure.sh
korvel_configure run "$build"
cmake --build --preset run -j"$(nproc)"

if [ "$demo" = 1 ]; then
  exec scripts/demo.sh "$build" "$@"
fi
has_display || no_display
exec "$build/ui/qt/korvel-tools" "$@"
