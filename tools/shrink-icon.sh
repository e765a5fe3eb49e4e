#!/usr/bin/env bash
# Makes a painted icon small for the page's downloads: its colours cut to a
# palette of at most 256 (pngquant, keeping the see-through edges), then
# packed as tightly as PNG allows, losslessly (zopflipng). The look is
# checked against the painted icon by tests/icon_test.py.
# Usage: shrink-icon.sh FILE.png
set -euo pipefail
"$(dirname "$0")/../scripts/install-deps.sh" icons
file=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Quality 90 to 100: fewer colours than that would show on the head's skin.
pngquant --speed 1 --strip --quality 90-100 --output "$work/palette.png" -- "$file"
zopflipng -y --iterations=15 --filters=01234mepb "$work/palette.png" "$work/packed.png" >/dev/null
mv "$work/packed.png" "$file"
