#!/usr/bin/env bash
# Installs what is missing, builds the game with its tests and runs them all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh" test

build="$root/build-test"
cmake -S "$root" -B "$build" -DMORDAVEX_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"

echo "== every test, on classic SDL 1.2"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
