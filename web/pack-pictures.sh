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
python3 "$packer" pictures.data --preload "$folder/img@img" --use-preload-plugins --js-output=pictures.js
