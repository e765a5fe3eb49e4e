#!/usr/bin/env bash
# Packs a folder's img/ for the page: writes pictures.data (the five pictures
# as they are stored) and pictures.js (which loads them into the game's img/
# and has the browser decode them before the game starts) into OUT_DIR.
# The build packs the project's img/; the browser tests pack their own.
# Usage: pack-pictures.sh FOLDER OUT_DIR
set -euo pipefail
folder=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
packer="$(em-config EMSCRIPTEN_ROOT)/tools/file_packager.py"
# The packer writes the data file's name, as given, into pictures.js, which
# every player downloads: run it where the data file goes, and name it alone.
cd "$out"
# One file at a time, in a fixed order: the packer would take a folder in
# the order the file system lists it, and two builds would differ.
preload=()
while IFS= read -r -d '' picture; do
  preload+=(--preload "$folder/img/$picture@img/$picture")
done < <(cd "$folder/img" && find . -maxdepth 1 -type f -printf '%P\0' | LC_ALL=C sort -z)
python3 "$packer" pictures.data "${preload[@]}" --use-preload-plugins --js-output=pictures.js
# The packer names the package with a random id, which only its IndexedDB
# cache reads (not used here); derive it from the data, so that every build
# of the same pictures writes the same pictures.js.
digest=$(sha256sum pictures.data | cut -c1-32)
package_id="${digest:0:8}-${digest:8:4}-${digest:12:4}-${digest:16:4}-${digest:20:12}"
sed -i -E "s/\"package_uuid\": \"[0-9a-f-]+\"/\"package_uuid\": \"$package_id\"/" pictures.js
grep -q "\"package_uuid\": \"$package_id\"" pictures.js || {
  echo "pack-pictures: the packer's package id was not found in pictures.js" >&2; exit 1; }
