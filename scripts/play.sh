#!/usr/bin/env bash
# Installs what is missing, builds the game and plays it from the repository,
# whose img/ folder holds the pictures it reads.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" play
cmake -S "$root" -B "$root/build" -DMORDAVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" --target mordavex -j "$(nproc)"
cd "$root"
exec "$root/build/mordavex" "$@"
