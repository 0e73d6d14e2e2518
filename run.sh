#!/usr/bin/env bash
# Builds KORVEL V5 Tools (installing missing Debian packages first) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
korvel_ensure_build_deps

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

if [ -x build/ui/korvel-tools ]; then
  exec build/ui/korvel-tools "$@"
fi
exec build/tools/korvel-module-sim --help
