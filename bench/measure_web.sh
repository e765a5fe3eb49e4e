#!/usr/bin/env bash
# Measures what the browser's game costs: the download size of dist/web/,
# plain and gzipped, with what the files for offline play and installing
# add; the time from navigation to the first frame, online and offline, on
# a network a round trip away (bench/first_frame.py); and the CPU of the
# whole headless Chromium over 20 s of scripted play
# (MORDAVEX_PLAY_SECONDS) beside the floor page, on a desktop window and on
# a phone's screen by touch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${MORDAVEX_PLAY_SECONDS:-20}
"$root/scripts/install-deps.sh" test bench-web
"$root/scripts/build-web.sh" >/dev/null

build="$root/build-test"
cmake -S "$root" -B "$build" -DMORDAVEX_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target web_cost >/dev/null

echo "Download, dist/web/:"
plain=0 zipped=0 added=0 added_zipped=0
for file in "$root"/dist/web/*; do
  size=$(stat -c %s "$file")
  gz=$(gzip -9 -c "$file" | wc -c)
  name=$(basename "$file")
  case "$name" in
    manifest.webmanifest|icon-*.png|service-worker.js) added=$((added + size)) added_zipped=$((added_zipped + gz)); name="$name *" ;;
  esac
  printf '  %-22s %8d bytes, %8d gzipped\n' "$name" "$size" "$gz"
  plain=$((plain + size)) zipped=$((zipped + gz))
done
printf '  %-22s %8d bytes, %8d gzipped\n' "all" "$plain" "$zipped"
printf '  %-22s %8d bytes, %8d gzipped\n\n' "* for offline, installing" "$added" "$added_zipped"

floor=$(mktemp -d)
trap 'rm -rf "$floor"' EXIT
cp "$root/bench/floor.html" "$root/web/fit-room.js" "$floor/"
"$root/bench/first_frame.py" "${ROUNDS:-5}" "this tree=$root/dist/web"
echo
"$build/web_cost" "$root/dist/web" "$floor" "$seconds"
