#!/usr/bin/env bash
# Runs every benchmark and ends with one table: each figure beside its goal.
#   bench/run_all.sh BUILD_DIR      (or: cmake --build BUILD_DIR --target run_benches)
# Run it on a quiet machine: a parallel build makes the timer late and the figures worse.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: bench/run_all.sh BUILD_DIR}"
for bench in link_bench scan_bench window_scan_bench scan_all_bench rack_bench journal_bench hostile_server_bench; do
  if [ ! -x "$build/bench/$bench" ]; then
    echo "error: $build/bench/$bench is missing; build it first (cmake --build $build)" >&2
    exit 2
  fi
done

goals="$(mktemp)"
trap 'rm -f "$goals"' EXIT
status=0
# link_bench twice: on the pty, and through ser2net's RFC 2217 port (Debian's ser2net).
for run in link_bench "link_bench --rfc2217" scan_bench window_scan_bench scan_all_bench rack_bench journal_bench hostile_server_bench; do
  printf '\n=== %s\n' "$run"
  # The bench's own tables on the terminal, its GOAL lines kept for the summary.
  # shellcheck disable=SC2086 # the run's words are the program and its option
  "$build/bench/"$run | tee >(grep '^GOAL' >>"$goals") | grep -v '^GOAL' || status=1
done
sleep 0.2  # let the last tee's reader finish writing

printf '\n=== Against the goals\n'
printf '%-66s %10s  %-12s %s\n' "measure" "value" "goal" "verdict"
while IFS=$'\t' read -r _ measure value goal verdict; do
  printf '%-66s %10s  %-12s %s\n' "$measure" "$value" "$goal" "$verdict"
  [ "$verdict" = met ] || status=1
done <"$goals"
exit "$status"
