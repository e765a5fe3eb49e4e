#!/usr/bin/env bash
# Installs what is missing, builds the game and plays it from the repository,
# whose img/ folder holds the pictures it reads. Where there is no apt, it
# builds with what the system has, or says in one line what to install.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if command -v apt-get >/dev/null && command -v dpkg-query >/dev/null; then
  "$root/scripts/install-deps.sh" play
else
  missing=()
  command -v c++ >/dev/null || command -v g++ >/dev/null || command -v clang++ >/dev/null ||
    missing+=("a C++ compiler")
  command -v cmake >/dev/null || missing+=("CMake")
  command -v pkg-config >/dev/null || missing+=("pkg-config")
  { command -v pkg-config >/dev/null && pkg-config --exists sdl; } || command -v sdl-config >/dev/null ||
    missing+=("SDL 1.2's development files (sdl12-compat's on most distributions)")
  if [ ${#missing[@]} -gt 0 ]; then
    list=$(printf '%s, ' "${missing[@]}")
    echo "play: this system has no apt to install what the game needs; install ${list%, } with its package manager, then run this again" >&2
    exit 1
  fi
fi
cmake -S "$root" -B "$root/build" -DMORDAVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" --target mordavex -j "$(nproc)"
cd "$root"
exec "$root/build/mordavex" "$@"
