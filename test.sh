#!/usr/bin/env bash
# Builds KORVEL V5 Tools with its tests (installing missing Debian packages first) and runs them,
# stopping at the first failure:
#   1. the normal build and every test                          build/       preset default
#   2. the .deb package built from it, and its contents
#   3. the same tests under AddressSanitizer + UBSan (clang)      build-asan/  preset sanitizer
#   4. a bounded run of each fuzz target (when clang++ is there)  build-fuzz/  preset fuzz
#   5. the Windows build (mingw-w64) and its tests under Wine     build-win/   preset windows
# (the presets are in CMakePresets.json, for building and testing by hand the same way).
# Each step prints how long it took (wall and CPU time), and the total comes at the end.
#
#   ./test.sh           everything above, as CI runs it (.ci/run)
#   ./test.sh --quick   only the normal build and the tests labelled unit (ctest -L unit),
#                       for a fast loop while working; not a substitute for the whole run
#   ./test.sh --windows only the Windows build and its tests (step 5); the COM port test
#                       there uses the simulator of an earlier normal build, when there is one
#
# KORVEL_FUZZ_SECONDS sets the length of each fuzz run (default 20, to leave room for Windows).
set -euo pipefail
cd "$(dirname "$0")"

quick=false
windows_only=false
case "${1-}" in
  "") ;;
  --quick) quick=true ;;
  --windows) windows_only=true ;;
  -h | --help)
    sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
    exit 0
    ;;
  *)
    echo "usage: $0 [--quick | --windows]" >&2
    exit 2
    ;;
esac

# Each step reports its wall time and the CPU time (user + system) of the programs it ran,
# so a slow step shows whether it worked or waited for the machine.
script_start=$SECONDS
step_name=""
step_start=0
step_cpu=0
ticks="$(getconf CLK_TCK)"
# CPU seconds of this shell's finished children (and theirs): cutime + cstime of /proc/PID/stat.
# `times` cannot tell it from inside $(...), which runs in a fresh subshell.
children_cpu() {
  local stat fields
  stat="$(</proc/$$/stat)"
  read -r -a fields <<<"${stat##*) }"
  echo $(((fields[13] + fields[14]) / ticks))
}
duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
end_step() {
  [ -n "$step_name" ] || return 0
  printf '=== %s (took %s, CPU %s)\n' "$step_name" "$(duration $((SECONDS - step_start)))" \
    "$(duration $(($(children_cpu) - step_cpu)))"
  step_name=""
}
step() {
  end_step
  step_name="$*"
  step_start=$SECONDS
  step_cpu="$(children_cpu)"
  printf '\n=== %s\n' "$step_name"
}
finish() {
  end_step
  printf '=== total (took %s, CPU %s)\n' "$(duration $((SECONDS - script_start)))" \
    "$(duration "$(children_cpu)")"
}
trap 'finish; [ -z "${XDG_RUNTIME_DIR-}" ] || rm -rf "$XDG_RUNTIME_DIR"' EXIT

fail() {
  printf '\ntest.sh: FAILED: %s\n' "$*" >&2
  exit 1
}

step "Build dependencies"
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
if $quick; then
  korvel_ensure_build_deps
else
  korvel_ensure_all_deps
fi

# Nothing here uses the caller's desktop: the window tests draw offscreen, and a stage that
# needs an X server starts its own (scripts/xvfb.sh). A runtime folder of the run's own
# stands in for the session's.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/korvel-test-runtime.XXXXXX")"
export XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
# Tests spend about a third of their time waiting on ptys and reply windows, not computing:
# one more than the cores keeps both busy. Their timing checks have bounds for a loaded machine.
test_jobs=$((jobs + 1))
fuzz_seconds="${KORVEL_FUZZ_SECONDS:-20}"
# Each build is a preset of CMakePresets.json (Ninja, warnings as errors, its own folder):
# default in build/, sanitizer in build-asan/, fuzz in build-fuzz/, windows in build-win/.
# All keep line tables only (-g1): enough for backtraces and the fuzzers' reports, where full
# debug info made a build a third slower (and the package strips the binaries anyway).
# shellcheck source=scripts/configure.sh
source scripts/configure.sh
# The Windows tree, and the Linux simulator its COM port tests use: the Wine window test of
# build/ drives the one, scripts/windows_stage.sh gives the other to the Windows build.
win_build="$PWD/build-win"
linux_module_sim="$PWD/build/tools/korvel-module-sim"
windows() {
  KORVEL_WIN_BUILD_DIR="$win_build" KORVEL_LINUX_MODULE_SIM="$linux_module_sim" \
    scripts/windows_stage.sh "$@"
}

windows_stage() {
  step "Windows build (build-win/, mingw-w64)"
  windows build "$jobs" || fail "building build-win/"
  # The driving test and the simulated module of the window test are Linux programs of build/.
  if [ ! -f build/CTestTestfile.cmake ]; then
    step "Windows tests under Wine (build-win/)"
    windows test || fail "Windows tests under Wine"
    echo "The Windows window end to end: skipped, it needs the normal build (build/)"
    return 0
  fi
  # Both mostly wait on Wine, each in a prefix, X server and ptys of its own: side by side
  # they take the time of the longer one.
  step "Windows tests under Wine (build-win/) beside the Windows window end to end (build/ drives build-win/)"
  local log="$win_build/windows-tests.log" status=0
  windows test >"$log" 2>&1 &
  local pid=$!
  ctest --preset wine || status=1
  wait "$pid" || status=$((status | 2))
  cat "$log"
  [ $((status & 2)) = 0 ] || fail "Windows tests under Wine"
  [ $((status & 1)) = 0 ] || fail "the Windows window end to end"
}

if $windows_only; then
  windows_stage
  end_step
  printf '\n=== Windows build and tests passed\n'
  exit 0
fi

step "Normal build (build/)"
korvel_configure default build || fail "configuring build/"
cmake --build --preset default -j"$jobs" || fail "building build/"

if $quick; then
  step "Unit tests (build/, ctest -L unit)"
  ctest --preset unit -j"$test_jobs" || fail "unit tests in build/"
  end_step
  printf '\n=== Unit tests passed; ./test.sh without --quick runs everything\n'
  exit 0
fi

step "Normal tests (build/)"
ctest --preset default -j"$test_jobs" || fail "tests in build/"

step "Debian package and its contents"
scripts/check-package.sh build || fail "the package check"

step "AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)"
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
# -O1 -g1, as the sanitizers' own documents suggest: reports keep their lines, the build is
# faster. The preset builds with clang: it builds this tree in two thirds of g++'s time, and its
# warnings then hold the code too. Only without clang++ does g++ build it.
sanitizer_compiler=()
command -v clang++ >/dev/null 2>&1 || sanitizer_compiler=(-DCMAKE_CXX_COMPILER=g++)
korvel_configure sanitizer build-asan "${sanitizer_compiler[@]}" || fail "configuring build-asan/"
cmake --build --preset sanitizer -j"$jobs" || fail "building build-asan/"

step "Tests under the sanitizers (build-asan/)"
ctest --preset sanitizer -j"$test_jobs" || fail "tests under the sanitizers"

fuzz_stage() {
  step "Fuzz targets build (build-fuzz/)"
  korvel_configure fuzz build-fuzz || fail "configuring build-fuzz/"
  cmake --build --preset fuzz -j"$jobs" || fail "building the fuzz targets"

  step "Fuzz runs, ${fuzz_seconds} s each, side by side (build-fuzz/)"
  # Each folder of tests/fuzz/corpus is one target's seeds; what the run adds stays in build-fuzz/.
  # The targets run at the same time: each is one process, and the machine's cores share them.
  local seeds target work options pids=() targets=() i status=0
  mkdir -p build-fuzz/crashes
  for seeds in tests/fuzz/corpus/*/; do
    target="$(basename "$seeds")"
    work="build-fuzz/corpus/$target"
    mkdir -p "$work"
    options=(-max_total_time="$fuzz_seconds" -artifact_prefix="build-fuzz/crashes/$target-")
    if [ -f "tests/fuzz/$target.dict" ]; then
      options+=(-dict="tests/fuzz/$target.dict")
    fi
    echo "fuzzing $target"
    "build-fuzz/tests/fuzz/${target}_fuzz" "${options[@]}" "$work" "$seeds" \
      >"build-fuzz/$target.log" 2>&1 &
    pids+=($!)
    targets+=("$target")
  done
  for i in "${!pids[@]}"; do
    target="${targets[$i]}"
    if wait "${pids[$i]}"; then
      echo "$target: $(tail -n 1 "build-fuzz/$target.log")"
    else
      tail -n 40 "build-fuzz/$target.log" >&2
      echo "fuzz target $target: the failing input is in build-fuzz/crashes/" >&2
      status=1
    fi
  done
  [ "$status" = 0 ] || fail "a fuzz target found a failing input"
}

if command -v clang++ >/dev/null 2>&1; then
  fuzz_stage
else
  end_step
  printf '\nclang++ is not installed: fuzz runs skipped\n'
fi

windows_stage

end_step
printf '\n=== All passed\n'
