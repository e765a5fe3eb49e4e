#!/usr/bin/env bash
# Builds SDL 1.2.15 for the page from Debian's own source package (as
# windows/build-sdl.sh does for Windows), with this folder's canvas video
# driver and browser timer in place of a desktop's, once, into a cache folder
# outside the sources; prints that folder (lib/libSDL.a and include/SDL/).
# Usage: build-sdl.sh [CACHE_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/lib.sh"
cache=${1:-$("$scripts/cache-dir.sh")}
# Emscripten's version: the first line it says, taken without a pipe (emcc
# may still be writing the rest when a reader of one line has gone, and
# then fails).
compiler=$(emcc --version)
compiler=${compiler%%$'\n'*}
# The driver's files are part of the recipe.
sdl_build_open "$cache" wasm32-emscripten "$compiler" "$here"/sdl/*
echo "build-sdl: building SDL 1.2 for the page with $compiler" >&2
patch -d "$src" -p1 --quiet < "$here/sdl/canvas-driver.patch" >&2
cp "$here/sdl/SDL_config.h" "$src/include/SDL_config.h"
mkdir -p "$src/src/video/canvas" "$src/src/timer/browser"
cp "$here/sdl/SDL_canvasvideo.c" "$src/src/video/canvas/"
cp "$here/sdl/SDL_browsertimer.c" "$src/src/timer/browser/"

# SDL's portable parts and the page's own; audio only for the caption it
# names its stream after, which the video asks for whatever is built.
cd "$src/src"
sources=(SDL.c SDL_error.c SDL_fatal.c cpuinfo/*.c events/*.c file/SDL_rwops.c stdlib/*.c
         thread/SDL_thread.c thread/generic/*.c timer/SDL_timer.c timer/browser/*.c
         video/*.c video/canvas/*.c audio/SDL_audio.c)
mkdir -p "$work/objects"
objects=()
for source in "${sources[@]}"; do
  objects+=("$work/objects/${source//\//_}.o")
done
# Built the same way everywhere: no path of this temporary folder in it.
# SDL's own sources as they are; ours with every warning an error.
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c '
  case "$2" in video/canvas/*|timer/browser/*) warnings="-Wall -Wextra -Werror" ;; *) warnings=-w ;; esac
  exec emcc -c -Os -flto -ffile-prefix-map="$1"/= -I"$1/include" $warnings "$2" -o "$3/$(echo "$2" | tr / _).o"' \
  build "$src" {} "$work/objects"
mkdir -p "$prefix/lib" "$prefix/include/SDL"
emar rcs "$prefix/lib/libSDL.a" "${objects[@]}"
cp "$src"/include/*.h "$prefix/include/SDL/"
# SDL is LGPL: its licence and where its source comes from go with the page.
cp "$src/COPYING" "$prefix/COPYING.SDL.txt"
version=$sdl_version
cat > "$prefix/SDL-SOURCE.txt" <<NOTE
index.wasm holds SDL ${version%%+*}, built for web browsers with Emscripten from
Debian's source package libsdl1.2, version $version, with:
- Debian's patches from debian/patches/series applied;
- web/sdl/canvas-driver.patch applied, which adds a video driver;
- web/sdl/SDL_config.h as its configuration, and two files of the game's
  sources added: web/sdl/SDL_canvasvideo.c (the video driver) and
  web/sdl/SDL_browsertimer.c (the timer).

On Debian: apt-get source libsdl1.2=$version
Debian keeps every released source package in its archives and snapshots.
The script that builds it is web/build-sdl.sh in the game's sources, which
are under the MIT (Expat) licence: the page can be built again with another
SDL from them.
NOTE
sdl_build_close
