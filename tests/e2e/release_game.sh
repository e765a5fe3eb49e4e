#!/usr/bin/env bash
# Readies the game of another Debian release for the end-to-end tests: builds
# it from the sources (the files git tracks, as they are in the working tree)
# in a root of that release (linux/in-debian-root.sh), as a player there would
# build it, into OUT/build, and links OUT/runtime to the root, whose loader
# and libraries (its SDL 1.2 among them) the tests start it with.
# Usage: release_game.sh SOURCES SUITE OUT
set -euo pipefail
sources=$1 suite=$2 out=$3
mkdir -p "$out"
rm -rf "$out/build" "$out/runtime"
mkdir -p "$out/build/src"
git -C "$sources" ls-files -z | (cd "$sources" && xargs -0 cp --parents -t "$out/build/src")
"$sources/linux/in-debian-root.sh" "$suite" "$out/build" \
  sh -c "cmake -S src -B out >/dev/null && cmake --build out -j $(nproc)"
root=$("$sources/linux/debian-root.sh" "$suite")
ln -s "$root" "$out/runtime"
echo "the game built in $root (Debian $suite: $(grep -E '^libsdl1.2debian' "$root/.packages" | tr '\t' ' '))"
