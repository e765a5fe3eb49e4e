#!/usr/bin/env bash
# Builds the game for 64-bit Windows and packs it for players: writes
# dist/mordavex-VERSION-windows-x64.zip and dist/mordavex-VERSION-windows-x64-setup.exe,
# and lists them in dist/windows.made.
# SDL 1.2.15 is cross-built from Debian's source package once and kept in
# ~/.cache/mordavex (or $MORDAVEX_CACHE_DIR). MORDAVEX_OUTPUT_DIR moves
# build-windows/ and dist/ elsewhere (the tests build into their own tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
"$root/scripts/install-deps.sh" windows

output=${MORDAVEX_OUTPUT_DIR:-$root}
build="$output/build-windows"
dist="$output/dist"

echo "== SDL 1.2 for Windows"
sdl_prefix=$("$root/windows/build-sdl.sh")
echo "SDL in $sdl_prefix"

# Stripping writes a new time into each PE header: this one, every time.
SOURCE_DATE_EPOCH=$("$root/scripts/source-date-epoch.sh")
export SOURCE_DATE_EPOCH

echo "== the game"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/windows/toolchain-mingw64.cmake" \
  -DMORDAVEX_SDL_PREFIX="$sdl_prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
{ read -r name; read -r zip; read -r installer; } < "$build/download-name"

echo "== the zip and the installer"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/$name" --strip >/dev/null
cp "$root/windows/mordavex.ico" "$stage/"
mkdir -p "$dist"
rm -f "$dist/$zip" "$dist/$installer"
x86_64-w64-mingw32-strip --strip-unneeded "$stage/$name/SDL.dll"
# Both are the same bytes from the same sources: the zip is packed so, and
# the installer keeps each file's time, which the zip's packing fixes.
"$root/scripts/pack-zip.sh" "$stage" "$name" "$dist/$zip"
touch -d "@$SOURCE_DATE_EPOCH" "$stage/mordavex.ico"
makensis -V2 -DSTAGE="$stage/$name" -DOUTFILE="$dist/$installer" "$build/installer.nsi"
record_made "$dist" windows "$zip" "$installer"
ls -l "$dist/$zip" "$dist/$installer"
