#!/usr/bin/env bash
# Readies the Linux download of ARCH for the end-to-end tests: builds it
# (scripts/build-linux.sh --arch ARCH), unpacks it into OUT/download, and
# links OUT/runtime-SUITE to a bare root of each SUITE for ARCH
# (linux/debian-root.sh --bare): what a desktop has and nothing more, whose
# loader and libraries the tests play it with.
# Usage: linux_download_game.sh SOURCES VERSION ARCH OUT SUITE...
set -euo pipefail
sources=$1 version=$2 arch=$3 out=$4
shift 4
machine=$("$sources/scripts/platforms.sh" machine "$arch")
"$sources/scripts/build-linux.sh" --arch "$arch"
tarball="${MORDAVEX_OUTPUT_DIR:-$sources}/dist/mordavex-$version-linux-$machine.tar.gz"
rm -rf "$out"
mkdir -p "$out/download"
tar -C "$out/download" -xzf "$tarball"
for suite in "$@"; do
  ln -s "$("$sources/linux/debian-root.sh" --bare "$suite" "$arch")" "$out/runtime-$suite"
  echo "$(basename "$tarball") unpacked into $out/download; a bare Debian $suite for it in $(readlink "$out/runtime-$suite")"
done
