#!/usr/bin/env bash
# Builds the game for the browser with Emscripten, on SDL 1.2 built for the
# page from Debian's source (web/build-sdl.sh), and writes the page and the
# files it loads into dist/web/: index.html, index.js, index.wasm, the
# pictures from img/ packed as pictures.data.gz,
# and what makes it installable and playable offline: the web app manifest,
# its icons and the service worker; and SDL's licence with where its source
# comes from (COPYING.SDL.txt, SDL-SOURCE.txt); lists them in dist/web.made. Any static file server can
# serve the folder (scripts/play-web.sh does); away from 127.0.0.1, over HTTPS.
# MORDAVEX_OUTPUT_DIR moves build-web/ and dist/ elsewhere (the tests build
# into their own tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
"$root/scripts/install-deps.sh" web
# Debian's Emscripten runs its tools on the system's Node, which finds
# Debian's JavaScript modules only here.
export NODE_PATH=/usr/share/nodejs

output=${MORDAVEX_OUTPUT_DIR:-$root}
build="$output/build-web"
sdl=$("$root/web/build-sdl.sh")
closure=$("$root/web/install-closure.sh")
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel -DMORDAVEX_WEB_SDL="$sdl" \
  -DMORDAVEX_CLOSURE_COMPILER="$closure" >/dev/null
cmake --build "$build" -j "$(nproc)"

out="$output/dist/web"
rm -rf "$out"
mkdir -p "$out"
cp "$build"/index.html "$build"/index.js "$build"/index.wasm "$build"/pictures.data.gz "$out/"
cp "$sdl/COPYING.SDL.txt" "$sdl/SDL-SOURCE.txt" "$out/"
cp "$root"/web/manifest.webmanifest "$root"/web/icon-32.png "$root"/web/icon-192.png "$root"/web/icon-512.png "$out/"
"$root/web/write-service-worker.sh" "$out"
mapfile -t page_files < <(cd "$output/dist" && find web -type f | LC_ALL=C sort)
record_made "$output/dist" web "${page_files[@]}"
ls -l "$out"
