#!/usr/bin/env bash
# Packs a test's pictures for a page built on another Debian release, with
# that release's Emscripten, in its root (linux/in-debian-root.sh): what
# web/pack-pictures.sh does for the page built on this machine.
# Usage: release_pack_pictures.sh SOURCES SUITE FOLDER OUT_DIR
set -euo pipefail
sources=$1 suite=$2 folder=$3 out=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pictures" "$work/packed" "$out"
cp -r "$sources/web" "$work/web"
cp -r "$folder/img" "$work/pictures/img"
"$sources/linux/in-debian-root.sh" "$suite" "$work" web/pack-pictures.sh pictures packed
cp "$work"/packed/pictures.js "$work"/packed/pictures.data.gz "$out/"
