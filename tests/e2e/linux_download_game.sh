#!/usr/bin/env bash
# Readies the Linux download of ARCH for the end-to-end tests: takes it
# from the release, or else builds it (scripts/build-linux.sh --arch ARCH, by
# tests/release/take_or_build.sh), unpacks the folder it holds into
# OUT/game (whatever the download's name, which its build's list in
# dist/linux-ARCH.made gives), and links OUT/runtime-SUITE to a bare root of
# each SUITE for ARCH (linux/debian-root.sh --bare): what a desktop has and
# nothing more, whose loader and libraries the tests play it with.
# Usage: linux_download_game.sh SOURCES ARCH OUT SUITE...
set -euo pipefail
sources=$1 arch=$2 out=$3
shift 3
. "$sources/scripts/lib.sh"
"$sources/tests/release/take_or_build.sh" "$sources" "$sources/scripts/build-linux.sh" --arch "$arch"
dist="${MORDAVEX_OUTPUT_DIR:-$sources}/dist"
tarball="$dist/$(made_files "$dist" "linux-$arch")"
rm -rf "$out"
mkdir -p "$out/game"
tar -C "$out/game" --strip-components=1 -xzf "$tarball"
for suite in "$@"; do
  ln -s "$("$sources/linux/debian-root.sh" --bare "$suite" "$arch")" "$out/runtime-$suite"
  echo "$(basename "$tarball") unpacked into $out/game; a bare Debian $suite for it in $(readlink "$out/runtime-$suite")"
done
