#!/usr/bin/env bash
# Readies a game built on another Debian release for the end-to-end tests:
# builds it from the sources (the files git tracks, as they are in the
# working tree) in a root of that release (linux/in-debian-root.sh), as a
# player or a packager there would, under OUT/build, and links OUT/runtime
# to the root. (That release's Linux game is its Debian package's:
# packaged_game.sh.) KIND says which game:
#   page     the page, by scripts/build-web.sh with that release's
#            Emscripten, into OUT/build/src/dist/web;
#   windows  the Windows game, by scripts/build-windows.sh with that
#            release's mingw-w64, into OUT/build/src/build-windows and
#            OUT/build/src/dist.
# Usage: release_game.sh SOURCES SUITE OUT KIND
set -euo pipefail
usage="usage: $0 SOURCES SUITE OUT page|windows"
sources=${1:?$usage} suite=${2:?$usage} out=${3:?$usage} kind=${4:?$usage}
. "$sources/scripts/lib.sh"
case "$kind" in
  page) build=(src/scripts/build-web.sh) ;;
  windows) build=(src/scripts/build-windows.sh) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
mkdir -p "$out"
rm -rf "$out/runtime" "$out/build/src"
mkdir -p "$out/build/src"
copy_sources "$sources" "$out/build/src"
# Dated as a build of this commit on this machine is.
SOURCE_DATE_EPOCH=$("$sources/scripts/source-date-epoch.sh")
export SOURCE_DATE_EPOCH
"$sources/linux/in-debian-root.sh" "$suite" "$out/build" "${build[@]}"
root=$("$sources/linux/debian-root.sh" "$suite")
ln -s "$root" "$out/runtime"
echo "the $kind built in $root (Debian $suite: $(grep -E '^(emscripten|g\+\+-mingw-w64-x86-64-posix)\b' "$root/.packages" | tr '\t' ' ' | tr '\n' ' '))"
