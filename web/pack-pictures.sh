#!/usr/bin/env bash
# Packs a folder's img/ for the page into OUT_DIR/pictures.data.gz: the
# pictures as they are stored, in one gzipped package (web/pack_pictures.py
# says its form), which the game's worker unpacks with the browser's own
# DecompressionStream, so a host that compresses nothing sends them small
# all the same. The build packs the project's img/; the browser tests pack
# their own.
# Usage: pack-pictures.sh FOLDER OUT_DIR
set -euo pipefail
mkdir -p "$2"
python3 "$(dirname "$0")/pack_pictures.py" "$1" "$2/pictures.data.gz"
