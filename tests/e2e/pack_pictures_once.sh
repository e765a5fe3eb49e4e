#!/usr/bin/env bash
# Packs a test's pictures for the page with PACKER (web/pack-pictures.sh, or
# a release's own) once in a run of the tests: packing is reproducible, so a
# test whose pictures are the same bytes as an earlier one's gets that
# packing from CACHE, where it is kept under a digest of the packer and the
# pictures. The page's build fixture empties CACHE at the start of a run.
# Usage: pack_pictures_once.sh CACHE PACKER FOLDER OUT_DIR
set -euo pipefail
cache=$1 packer=$2 folder=$3 out=$4
key=$( (cat "$packer"
        cd "$folder/img" && find . -maxdepth 1 -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0r sha256sum --) |
      sha256sum | cut -c1-16)
packed="$cache/$key"
if [ ! -d "$packed" ]; then
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/.packing.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  "$packer" "$folder" "$work"
  # Whole or not at all; a test that packed the same pictures meanwhile
  # has put the same bytes there.
  mv -nT "$work" "$packed" || [ -d "$packed" ]
fi
mkdir -p "$out"
cp "$packed/pictures.data.gz" "$out/"
