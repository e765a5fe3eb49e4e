#!/usr/bin/env bash
# Zips FOLDER (a folder inside PARENT) into ZIP the same way every time: the
# entries sorted, dated SOURCE_DATE_EPOCH, with fixed modes and no owners.
# Usage: pack-zip.sh PARENT FOLDER ZIP
set -euo pipefail
parent=$1 folder=$2 zip_file=$3
epoch=$("$(dirname "$0")/source-date-epoch.sh")
cd "$parent"
find "$folder" -type d -exec chmod 755 {} +
find "$folder" -type f -exec chmod 644 {} +
find "$folder" -exec touch -h -d "@$epoch" {} +
rm -f "$zip_file"
# zip stores local time: the same in every time zone only in one.
find "$folder" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$zip_file"
