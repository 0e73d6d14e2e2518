#!/usr/bin/env bash
# Builds KORVEL V5 Tools with its tests (installing missing Debian packages first) and runs them,
# stopping at the first failure:
#   1. the normal build and every test                     build/
#   2. the .deb package built from it, and its contents
#   3. the same tests under AddressSanitizer + UBSan       build-asan/
#   4. a bounded run of each fuzz target (when clang++ is there)   build-fuzz/
# KORVEL_FUZZ_SECONDS sets the length of each fuzz run (default 30).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
korvel_ensure_build_deps
korvel_ensure_fuzz_deps

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
fuzz_seconds="${KORVEL_FUZZ_SECONDS:-30}"

step() { printf '\n=== %s\n' "$*"; }
fail() {
  printf '\ntest.sh: FAILED: %s\n' "$*" >&2
  exit 1
}

step "Normal build and tests (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || fail "configuring build/"
cmake --build build -j"$jobs" || fail "building build/"
ctest --test-dir build --output-on-failure -j"$jobs" || fail "tests in build/"

step "Debian package and its contents"
scripts/check-package.sh build || fail "the package check"

step "AddressSanitizer + UndefinedBehaviorSanitizer build and tests (build-asan/)"
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE=ON \
  -DKORVEL_BUILD_BENCH=OFF >/dev/null || fail "configuring build-asan/"
cmake --build build-asan -j"$jobs" || fail "building build-asan/"
ctest --test-dir build-asan --output-on-failure -j"$jobs" || fail "tests under the sanitizers"

step "Fuzz runs, ${fuzz_seconds} s each (build-fuzz/)"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ is not installed: fuzz runs skipped"
  exit 0
fi
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_BUILD_BENCH=OFF >/dev/null || fail "configuring build-fuzz/"
cmake --build build-fuzz -j"$jobs" --target korvel_fuzzers || fail "building the fuzz targets"
# Each folder of tests/fuzz/corpus is one target's seeds; what the run adds stays in build-fuzz/.
for seeds in tests/fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  work="build-fuzz/corpus/$target"
  mkdir -p "$work" build-fuzz/crashes
  options=(-max_total_time="$fuzz_seconds" -artifact_prefix="build-fuzz/crashes/$target-")
  if [ -f "tests/fuzz/$target.dict" ]; then
    options+=(-dict="tests/fuzz/$target.dict")
  fi
  echo "fuzzing $target"
  if ! "build-fuzz/tests/fuzz/${target}_fuzz" "${options[@]}" "$work" "$seeds" \
    >"build-fuzz/$target.log" 2>&1; then
    tail -n 40 "build-fuzz/$target.log" >&2
    fail "fuzz target $target: the failing input is in build-fuzz/crashes/"
  fi
  tail -n 1 "build-fuzz/$target.log"
done

step "All passed"
