#!/usr/bin/env bash
# Readies the Windows game for the end-to-end tests as a player gets it:
# the zip of the release, or else of a build of the tree
# (scripts/build-windows.sh, by tests/release/take_or_build.sh), unpacked
# into OUT, its one folder's files straight under it; the installer is
# played from dist/ as it is.
# Usage: windows_download_game.sh SOURCES OUT
set -euo pipefail
sources=$1 out=$2
. "$sources/scripts/lib.sh"
"$sources/tests/release/take_or_build.sh" "$sources" "$sources/scripts/build-windows.sh"
dist="${MORDAVEX_OUTPUT_DIR:-$sources}/dist"
zip="$dist/$(made_files "$dist" windows | grep '\.zip$')"
rm -rf "$out" "$out.unpacked"
mkdir -p "$out.unpacked"
(cd "$out.unpacked" && unzip -q "$zip")
mv "$out.unpacked"/*/ "$out"
rmdir "$out.unpacked"
echo "$(basename "$zip") unpacked into $out"
