#!/usr/bin/env bash
# Cross-builds SDL 1.2.15 for 64-bit Windows from Debian's own source package,
# once, into a cache folder outside the sources; prints that folder (the
# install prefix, with bin/SDL.dll, lib/ and include/SDL/).
# Usage: build-sdl.sh [CACHE_DIR]
set -euo pipefail
. "$(dirname "$0")/../scripts/lib.sh"
cache=${1:-$("$scripts/cache-dir.sh")}
compiler=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix 2>/dev/null || true)
[ -n "$compiler" ] || { echo "build-sdl: gcc-mingw-w64-x86-64-posix is not installed" >&2; exit 1; }
# Debian's patches, but not dont_propagate_lpthread.diff: without it
# sdl-config keeps -lmingw32 -lSDLmain -mwindows, which a Windows program needs.
SDL_LEFT_OUT=dont_propagate_lpthread.diff
sdl_build_open "$cache" x86_64-w64-mingw32 "$compiler"

# --disable-stdio-redirect: standard output and error go to the caller, not
# to stdout.txt and stderr.txt beside the exe. Built the same way everywhere:
# no link time in the DLL's header, no path of this temporary folder in it.
(cd "$src" && ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-stdio-redirect \
   CFLAGS="-g -O2 -ffile-prefix-map=$src/=" LDFLAGS="-Wl,--no-insert-timestamp" >&2 &&
   make -j "$(nproc)" >&2 && make install >&2)
# SDL is LGPL: its licence and where its source comes from ship with the game.
version=$sdl_version
sed 's/$/\r/' "$src/COPYING" > "$prefix/COPYING.SDL.txt"
sed 's/$/\r/' > "$prefix/SDL-SOURCE.txt" <<NOTE
SDL.dll is SDL ${version%%+*}, built for 64-bit Windows with mingw-w64 from
Debian's source package libsdl1.2, version $version, unchanged but for:
- Debian's patches from debian/patches/series applied, except
  dont_propagate_lpthread.diff (it drops the libraries a Windows program
  links with from sdl-config);
- configured with --host=x86_64-w64-mingw32 --disable-stdio-redirect,
  and built with no time stamp and no build folder in the DLL.

On Debian: apt-get source libsdl1.2=$version
Debian keeps every released source package in its archives and snapshots.
The script that builds it is windows/build-sdl.sh in the game's sources.
NOTE
sdl_build_close
