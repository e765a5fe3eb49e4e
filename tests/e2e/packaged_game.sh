#!/usr/bin/env bash
# Readies the game of a Debian package for the end-to-end tests: takes the
# package for Debian SUITE on ARCH from the release, or else builds it
# (scripts/build-deb.sh, by tests/release/take_or_build.sh), unpacks the
# .deb into OUT/package and links OUT/runtime to the root it was built in,
# whose loader and libraries the tests start it with (under an emulator,
# for another architecture's).
# Usage: packaged_game.sh SOURCES SUITE ARCH OUT
set -euo pipefail
sources=$1 suite=$2 arch=$3 out=$4
. "$sources/scripts/lib.sh"
native_arch=$("$sources/scripts/platforms.sh" native-arch)
options=()
[ "$suite" = "$("$sources/scripts/platforms.sh" native-release)" ] || options+=(--suite "$suite")
[ "$arch" = "$native_arch" ] || options+=(--arch "$arch")
"$sources/tests/release/take_or_build.sh" "$sources" "$sources/scripts/build-deb.sh" "${options[@]}"
# The game's package, among what its build lists (another release's in its
# own folder of dist/).
dist="${MORDAVEX_OUTPUT_DIR:-$sources}/dist"
listed=$(made_files "$dist" "deb-$suite-$arch")
deb=$(grep -E "^([^/]*/)?mordavex_[^/]*_$arch\.deb$" <<< "$listed") ||
  { echo "packaged_game: dist/deb-$suite-$arch.made lists no mordavex .deb for $arch" >&2; exit 1; }
deb="$dist/$deb"
rm -rf "$out/package" "$out/runtime"
mkdir -p "$out"
dpkg-deb -x "$deb" "$out/package"
# Another architecture's package was cross-built in a root of its own.
root_words=("$suite")
[ "$arch" = "$native_arch" ] || root_words+=("$arch")
ln -s "$("$sources/linux/debian-root.sh" "${root_words[@]}")" "$out/runtime"
echo "$(basename "$deb") unpacked into $out/package; its libraries in $(readlink "$out/runtime")"
