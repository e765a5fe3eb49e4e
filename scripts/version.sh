#!/usr/bin/env bash
# Prints the game's version, set once in project() of CMakeLists.txt, which
# every script takes from here; fails, saying so, when there is none there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(mordavex VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "version: no version X.Y.Z in project(mordavex VERSION ...) of $root/CMakeLists.txt (found '$version')" >&2
  exit 1
fi
echo "$version"
