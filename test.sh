#!/usr/bin/env bash
# Builds KORVEL V5 Tools with its tests (installing missing Debian packages first) and runs them.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
korvel_ensure_build_deps

export QT_QPA_PLATFORM=offscreen
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# Package: build the .deb and check its contents.
scripts/check-package.sh build
