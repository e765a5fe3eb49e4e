#!/usr/bin/env bash
# Readies another architecture's game for the end-to-end tests: builds its
# Debian package (scripts/build-deb.sh --arch ARCH), unpacks the .deb into
# OUT/package and links OUT/runtime to the root it was built in, whose
# libraries the emulator loads it with.
# Usage: emulated_game.sh SOURCES VERSION ARCH OUT
set -euo pipefail
sources=$1 version=$2 arch=$3 out=$4
"$sources/scripts/build-deb.sh" --arch "$arch"
deb=$(ls "${MORDAVEX_OUTPUT_DIR:-$sources}"/dist/mordavex_"$version"-*_"$arch".deb | tail -n1)
rm -rf "$out"
mkdir -p "$out"
dpkg-deb -x "$deb" "$out/package"
suite=$("$sources/scripts/platforms.sh" native-release)
ln -s "$("$sources/linux/debian-root.sh" "$suite" "$arch")" "$out/runtime"
echo "$(basename "$deb") unpacked into $out/package; its libraries in $(readlink "$out/runtime")"
