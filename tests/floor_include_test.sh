#!/usr/bin/env bash
# One include as a file of a library sees it: preprocessed with exactly the include folders
# the library's own sources get. "builds" must find every header; "fails" must stop at that
# header not being found, and at nothing else, so a broken check cannot pass for the wrong reason.
#
# Usage: floor_include_test.sh builds|fails HEADER COMPILER [-I<folder>]...
set -uo pipefail
expect=${1:?usage: floor_include_test.sh builds|fails HEADER COMPILER [-I<folder>]...}
header=${2:?}
compiler=${3:?}
shift 3

# Outside the source tree: a quoted include also looks beside the file that has it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include "%s"\n' "$header" >"$work/probe.cpp"

output=$("$compiler" -std=c++20 -E -o /dev/null "$@" "$work/probe.cpp" 2>&1)
built=$?

case "$expect" in
  builds)
    if [ "$built" != 0 ]; then
      printf '%s should build with these include folders, but:\n%s\n' "$header" "$output"
      exit 1
    fi
    ;;
  fails)
    if [ "$built" = 0 ]; then
      echo "$header builds: the floor is open to a library that does not link it"
      exit 1
    fi
    # g++: "fatal error: x.h: No such file or directory"; clang++: "fatal error: 'x.h' file not found"
    if ! grep -qE "fatal error: '?$header'?(: No such file| file not found)" <<<"$output"; then
      printf '%s failed, but not for want of the header:\n%s\n' "$header" "$output"
      exit 1
    fi
    ;;
  *)
    echo "floor_include_test.sh: builds or fails, not $expect" >&2
    exit 2
    ;;
esac
