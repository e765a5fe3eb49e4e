#!/usr/bin/env bash
# Readies another architecture's game for the end-to-end tests: takes its
# Debian package from the release, or else builds it (scripts/build-deb.sh
# --arch ARCH, by tests/release/take_or_build.sh), unpacks the .deb into
# OUT/package and links OUT/runtime to the root it was built in, whose
# libraries the emulator loads it with.
# Usage: emulated_game.sh SOURCES ARCH OUT
set -euo pipefail
sources=$1 arch=$2 out=$3
. "$sources/scripts/lib.sh"
"$sources/tests/release/take_or_build.sh" "$sources" "$sources/scripts/build-deb.sh" --arch "$arch"
suite=$("$sources/scripts/platforms.sh" native-release)
# The game's package, among what its build lists.
dist="${MORDAVEX_OUTPUT_DIR:-$sources}/dist"
deb="$dist/$(made_files "$dist" "deb-$suite-$arch" | grep -x "mordavex_.*_$arch\.deb")"
rm -rf "$out"
mkdir -p "$out"
dpkg-deb -x "$deb" "$out/package"
ln -s "$("$sources/linux/debian-root.sh" "$suite" "$arch")" "$out/runtime"
echo "$(basename "$deb") unpacked into $out/package; its libraries in $(readlink "$out/runtime")"
