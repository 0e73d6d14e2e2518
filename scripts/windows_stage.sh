#!/usr/bin/env bash
# The Windows stage of test.sh: cross-builds a Windows tree with mingw-w64 and runs its tests
# under Wine, in a Wine prefix of the tree's own (<tree>/wineprefix, created on first use).
#   scripts/windows_stage.sh build [jobs]    configure and build the tree
#   scripts/windows_stage.sh test            run its tests (ctest) under Wine
# KORVEL_WIN_BUILD_DIR names the tree (build-win when not set). KORVEL_LINUX_MODULE_SIM names
# the Linux korvel-module-sim the COM port tests use (test.sh gives its own build's); when it
# is not set, the tree keeps the one it was configured with, and with none the tests skip.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${KORVEL_WIN_BUILD_DIR:-build-win}"
prefix="$(realpath -m "$build")/wineprefix"
module_sim=()
if [ -n "${KORVEL_LINUX_MODULE_SIM-}" ]; then
  module_sim=(-DKORVEL_LINUX_MODULE_SIM="$(realpath -m "$KORVEL_LINUX_MODULE_SIM")")
fi

case "${1-}" in
  build)
    # shellcheck source=scripts/configure.sh
    source scripts/configure.sh
    korvel_configure windows "$build" "${module_sim[@]}"
    cmake --build "$build" -j"${2:-2}"
    ;;
  test)
    export WINEPREFIX="$prefix" WINEDEBUG=-all
    # shellcheck source=scripts/xvfb.sh
    source scripts/xvfb.sh
    mkdir -p "$prefix"
    wineserver -k 2>/dev/null || true
    # An X server of the stage's own: Wine's start-up waits for a desktop it cannot make
    # without one, and the installer test shows the installed program's window.
    korvel_start_xvfb "$build/xvfb.log"
    # One Wine server for the whole run: each test program would otherwise start and stop
    # a server of its own, seconds each. Its own messages go to a log: a server that holds
    # a pty as its terminal dumps its whole state on the hang-up that ends the COM port test.
    wineserver -p >"$build/wineserver.log" 2>&1
    trap 'wineserver -k 2>/dev/null || true; korvel_stop_xvfb' EXIT
    # The prefix is made here, before the first test, through the same script as the tests.
    scripts/wine-run.sh "$prefix" cmd /c exit 0 >/dev/null 2>&1
    ctest --test-dir "$build" --output-on-failure
    ;;
  *)
    echo "usage: $0 build [jobs] | test" >&2
    exit 2
    ;;
esac
