#!/usr/bin/env bash
# Packs a folder's img/ for the page: writes pictures.data (the five pictures
# as they are stored) and pictures.js (which loads them into the game's img/
# and has the browser decode them before the game starts) into OUT_DIR.
# The build packs the project's img/; the browser tests pack their own.
# Usage: pack-pictures.sh FOLDER OUT_DIR
set -euo pipefail
folder=$1 out=$2
packer="$(em-config EMSCRIPTEN_ROOT)/tools/file_packager.py"
mkdir -p "$out"
cd "$folder"
python3 "$packer" "$out/pictures.data" --preload img@img --use-preload-plugins \
  --js-output="$out/pictures.js"
