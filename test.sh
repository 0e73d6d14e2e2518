#!/usr/bin/env bash
# Builds KORVEL V5 Tools with its tests (installing missing Debian packages first) and runs them,
# stopping at the first failure:
#   1. the programs with g++, warnings as errors                  build/       preset programs
#   2. the .deb package built from them, and its contents
#   3. every test and benchmark with clang, and the tests run
#      under AddressSanitizer + UBSan                              build-asan/  preset sanitizer
#   4. the Windows build (mingw-w64) and its tests under Wine     build-win/   preset windows
#   5. a bounded run of each fuzz target (when clang++ is there)  build-fuzz/  preset fuzz
# (the presets are in CMakePresets.json, for building and testing by hand the same way).
# A build goes on beside the tests before it, at the lowest priority: tests mostly wait on ptys,
# reply windows and Wine, and a core they leave idle builds the next tree. Each step prints how
# long it took (wall and CPU time), and the total comes at the end.
#
#   ./test.sh           everything above, as CI runs it (.ci/run)
#   ./test.sh --quick   only the normal build with its tests (g++, build/, preset default) and
#                       the tests labelled unit (ctest -L unit), for a fast loop while working;
#                       not a substitute for the whole run
#   ./test.sh --windows only the Windows build and its tests (step 4); the COM port test
#                       there uses the simulator of an earlier run's build/, when there is one
#
# KORVEL_FUZZ_SECONDS sets the length of each fuzz run (default 20).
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

fail() {
  printf '\ntest.sh: FAILED: %s\n' "$*" >&2
  exit 1
}

# Work that goes on beside a step: `beside NAME LOG COMMAND...` starts it in the background at
# the lowest priority (or at beside_nice), its output in LOG; `joined NAME` waits for it and says how long it took,
# and fails the run with the end of its log when it failed. A failed run ends what is beside it.
declare -A beside_pid beside_log beside_start
beside() {
  local name=$1 log=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  (
    renice -n "${beside_nice:-19}" -p "$BASHPID" >/dev/null
    "$@"
    status=$?
    echo "$SECONDS" >"$log.end"
    exit "$status"
  ) >"$log" 2>&1 &
  beside_pid[$name]=$!
  beside_log[$name]=$log
  beside_start[$name]=$SECONDS
}
joined() {
  local name=$1 status=0
  wait "${beside_pid[$name]}" || status=$?
  unset "beside_pid[$name]"
  if [ "$status" != 0 ]; then
    tail -n 60 "${beside_log[$name]}" >&2
    fail "$name (its whole log: ${beside_log[$name]})"
  fi
  printf '=== %s, beside it (took %s; its log: %s)\n' "$name" \
    "$(duration $(($(<"${beside_log[$name]}.end") - beside_start[$name])))" "${beside_log[$name]}"
}
end_tree() {
  local child
  for child in $(pgrep -P "$1"); do
    end_tree "$child"
  done
  kill "$1" 2>/dev/null || true
}
end_beside() {
  local pid
  for pid in "${beside_pid[@]}"; do
    end_tree "$pid"
  done
}
trap 'end_beside; finish; [ -z "${XDG_RUNTIME_DIR-}" ] || rm -rf "$XDG_RUNTIME_DIR"' EXIT

step "Build dependencies"
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
if $quick; then
  korvel_ensure_build_deps
elif $windows_only; then
  korvel_ensure_all_deps
else
  korvel_ensure_linux_test_deps
  korvel_sudo_ahead "${KORVEL_WINDOWS_PACKAGES[@]}" "${KORVEL_WINDOWS_TEST_RECOMMENDED_PACKAGES[@]}"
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
# programs (or default) in build/, sanitizer in build-asan/, fuzz in build-fuzz/, windows in
# build-win/. All keep line tables only (-g1): enough for backtraces and the fuzzers' reports,
# where full debug info made a build a third slower (and the package strips the binaries anyway).
# shellcheck source=scripts/configure.sh
source scripts/configure.sh
# The Windows tree, and the Linux simulator its COM port tests use: the Wine window tests of
# build-asan/ drive the one, scripts/windows_stage.sh gives the other to the Windows build.
win_build="$PWD/build-win"
linux_module_sim="$PWD/build/tools/korvel-module-sim"
windows() {
  KORVEL_WIN_BUILD_DIR="$win_build" KORVEL_LINUX_MODULE_SIM="$linux_module_sim" \
    scripts/windows_stage.sh "$@"
}


windows_build() {
  windows build "$jobs"
}

# The Windows tests under Wine and, when a tree of the Linux tests is there, the Win32 windows
# end to end, which its programs drive: both mostly wait on Wine, each in a prefix, X server
# and ptys of its own, so side by side they take the time of the longer one.
windows_tests() {
  local drivers=$1 log="$win_build/windows-tests.log" status=0
  windows test >"$log" 2>&1 &
  local pid=$!
  if [ -n "$drivers" ]; then
    ctest --preset "$drivers" || status=1
  else
    echo "The Win32 windows end to end: skipped, they need the tests' build (build-asan/)"
  fi
  wait "$pid" || status=$((status | 2))
  cat "$log"
  [ $((status & 2)) = 0 ] || fail "Windows tests under Wine"
  [ $((status & 1)) = 0 ] || fail "the Win32 windows end to end"
}

if $windows_only; then
  step "Windows build (build-win/, mingw-w64)"
  windows_build || fail "building build-win/"
  step "Windows tests under Wine (build-win/)"
  drivers=""
  [ ! -f build-asan/CTestTestfile.cmake ] || drivers=sanitizer-wine
  windows_tests "$drivers"
  end_step
  printf '\n=== Windows build and tests passed\n'
  exit 0
fi

if $quick; then
  step "Normal build (build/)"
  korvel_configure default build || fail "configuring build/"
  cmake --build --preset default -j"$jobs" || fail "building build/"
  step "Unit tests (build/, ctest -L unit)"
  ctest --preset unit -j"$test_jobs" || fail "unit tests in build/"
  end_step
  printf '\n=== Unit tests passed; ./test.sh without --quick runs everything\n'
  exit 0
fi

# The programs with g++: the compiler's warnings over all of them, the package, and the
# simulator the Windows tests use. The tests are built once, by clang, in build-asan/.
step "The programs with g++ (build/)"
# The Windows build's packages come meanwhile, at the builds' own priority: their download
# waits on the network, their unpacking on the disk.
beside_nice=0 beside "The Windows build's packages" build-win/packages.log \
  korvel_ensure_windows_test_deps
korvel_configure programs build || fail "configuring build/"
cmake --build --preset programs -j"$jobs" || fail "building build/"

step "Every test and benchmark with clang, under AddressSanitizer + UBSan (build-asan/)"
beside "Debian package and its contents" build/package-check.log scripts/check-package.sh build
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
# -O1 -g1, as the sanitizers' own documents suggest: reports keep their lines, the build is
# faster. The preset builds with clang: it builds this tree in two thirds of g++'s time, and its
# warnings then hold the code too. Only without clang++ does g++ build it. The memory tests
# measure build/'s korvel-cli, whose resident size is its own.
sanitizer_compiler=()
command -v clang++ >/dev/null 2>&1 || sanitizer_compiler=(-DCMAKE_CXX_COMPILER=g++)
korvel_configure sanitizer build-asan "${sanitizer_compiler[@]}" \
  -DKORVEL_PLAIN_CLI="$PWD/build/cli/korvel-cli" || fail "configuring build-asan/"
cmake --build --preset sanitizer -j"$jobs" || fail "building build-asan/"
joined "Debian package and its contents"

step "Tests under the sanitizers (build-asan/)"
joined "The Windows build's packages"
beside "Windows build (build-win/, mingw-w64)" "$win_build/build.log" windows_build
ctest --preset sanitizer -j"$test_jobs" || fail "tests under the sanitizers"
joined "Windows build (build-win/, mingw-w64)"

fuzz_targets() {
  korvel_configure fuzz build-fuzz || return 1
  cmake --build --preset fuzz -j"$jobs" || return 1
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
      tail -n 40 "build-fuzz/$target.log"
      echo "fuzz target $target: the failing input is in build-fuzz/crashes/"
      status=1
    fi
  done
  return "$status"
}

step "Windows tests under Wine (build-win/) beside the Win32 windows end to end (build-asan/ drives build-win/)"
fuzzing=false
if command -v clang++ >/dev/null 2>&1; then
  beside "Fuzz targets, built and run ${fuzz_seconds} s each (build-fuzz/)" build-fuzz/fuzz.log fuzz_targets
  fuzzing=true
fi
windows_tests sanitizer-wine
if $fuzzing; then
  joined "Fuzz targets, built and run ${fuzz_seconds} s each (build-fuzz/)"
  grep -E '^[a-z_]+: ' build-fuzz/fuzz.log || true
else
  printf '\nclang++ is not installed: fuzz runs skipped\n'
fi

end_step
printf '\n=== All passed\n'
