#!/usr/bin/env bash
# Packs a folder's img/ for the page: writes pictures.data.gz (the five
# pictures as they are stored, gzipped: a host that compresses nothing sends
# them small all the same, and the page unpacks them with the browser's own
# DecompressionStream) and pictures.js (which puts them into the game's img/,
# where SDL reads them as it does from a disk) into OUT_DIR.
# The build packs the project's img/; the browser tests pack their own.
# Usage: pack-pictures.sh FOLDER OUT_DIR
set -euo pipefail
folder=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
packer="$(em-config EMSCRIPTEN_ROOT)/tools/file_packager.py"
# One file at a time, in a fixed order: the packer would take a folder in
# the order the file system lists it, and two builds would differ.
preload=()
while IFS= read -r -d '' picture; do
  preload+=(--preload "$folder/img/$picture@img/$picture")
done < <(cd "$folder/img" && find . -maxdepth 1 -type f -printf '%P\0' | LC_ALL=C sort -z)
# The packer writes the data file's name, as given, into pictures.js, which
# every player downloads: run it where the data file goes, and name it alone.
# pack_pictures.py fixes what some versions of the packer leave to chance.
pack() {
  (cd "$1" && python3 "$here/pack_pictures.py" "$packer" pictures.data "${preload[@]}" --js-output=pictures.js &&
     gzip -9nf pictures.data)
}
pack "$out"
# Every build of the same pictures must write the same bytes, whichever
# Emscripten packs them: a second packing, elsewhere, shows it.
again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
pack "$again"
for file in pictures.js pictures.data.gz; do
  cmp -s "$out/$file" "$again/$file" || {
    diff "$out/$file" "$again/$file" | head -n 20 >&2 || true
    echo "pack-pictures: two packings of the same pictures gave two different $file: the build would not be reproducible" >&2
    exit 1
  }
done
