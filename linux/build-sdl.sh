#!/usr/bin/env bash
# Builds SDL 1.2.15 for the Linux downloads (scripts/build-linux.sh) from
# Debian's own source package, once, into a cache folder outside the
# sources; prints that folder (the install prefix, with lib/libSDL-1.2.so.0,
# include/SDL/, COPYING.SDL.txt and SDL-SOURCE.txt). Run in the root the
# downloads are built in (linux/debian-root.sh --download), for TRIPLET
# (x86_64-linux-gnu or aarch64-linux-gnu), with that root's compilers.
# Usage: build-sdl.sh TRIPLET [CACHE_DIR]
set -euo pipefail
triplet=${1:?"usage: $0 TRIPLET [CACHE_DIR]"}
. "$(dirname "$0")/../scripts/lib.sh"
cache=${2:-$("$scripts/cache-dir.sh")}
compiler=$("$triplet-gcc" -dumpfullversion 2>/dev/null || true)
[ -n "$compiler" ] || { echo "build-sdl: no C compiler for $triplet ($triplet-gcc)" >&2; exit 1; }
# The release it is built on, whose C library it needs (this root's).
built_on=$("$scripts/platforms.sh" number "$("$scripts/platforms.sh" native-release)")
sdl_build_open "$cache" "$triplet" "$compiler"

# SDL 1.2's own config.sub is older than 64-bit ARM: the release's knows it.
cp /usr/share/misc/config.sub /usr/share/misc/config.guess "$src/build-scripts/"

# X is loaded when the game starts, so SDL declares X's functions itself;
# libX11's headers since Debian 11 take _XData32's data as const.
sed -i 's/(Display \*dpy,register long \*data,unsigned len)/(Display *dpy,register _Xconst long *data,unsigned len)/' \
  "$src/src/video/x11/SDL_x11sym.h"
grep -q '_Xconst long \*data' "$src/src/video/x11/SDL_x11sym.h" ||
  { echo "build-sdl: _XData32's declaration in SDL_x11sym.h is not where it was" >&2; exit 1; }

# Video on X alone, with X's client libraries loaded at start-up, so that
# the game starts on any desktop whatever X libraries it has, and says so
# in words where it has none. No audio, CD-ROM or joystick: the game uses
# none. No DGA, which needs root, and no RandR, which SDL 1.2 needs only
# for full-screen modes the game never asks for.
(cd "$src" && ./configure --host="$triplet" --prefix="$prefix" --disable-static --disable-rpath \
   --enable-video-x11 --enable-x11-shared --disable-dga --disable-video-dga --disable-video-x11-dgamouse \
   --disable-video-x11-xrandr --disable-video-opengl \
   --disable-video-fbcon --disable-video-directfb --disable-video-svga --disable-video-ggi --disable-video-aalib \
   --disable-video-caca --disable-video-ps3 --disable-input-tslib --disable-nasm \
   --disable-audio --disable-cdrom --disable-joystick \
   CFLAGS="-g -O2 -ffile-prefix-map=$work=." >&2 &&
   make -j "$(nproc)" >&2 && make install >&2)
"$triplet-strip" --strip-unneeded "$(readlink -f "$prefix/lib/libSDL-1.2.so.0")"

# SDL is LGPL: its licence and where its source comes from ship with the game.
version=$sdl_version
cp "$src/COPYING" "$prefix/COPYING.SDL.txt"
cat > "$prefix/SDL-SOURCE.txt" <<NOTE
lib/libSDL-1.2.so.0 is SDL ${version%%+*}, built for ${triplet%%-*} Linux on Debian $built_on from
Debian's source package libsdl1.2, version $version, unchanged but for:
- Debian's patches from debian/patches/series applied;
- _XData32 declared with a const argument in src/video/x11/SDL_x11sym.h,
  as libX11's headers declare it since Debian 11;
- configured for video on X11 alone, with X's client libraries loaded when
  the game starts (--enable-x11-shared), and without audio, CD-ROM,
  joystick, DGA, RandR or OpenGL.

On Debian: apt-get source libsdl1.2=$version
Debian keeps every released source package in its archives and snapshots.
The script that builds it is linux/build-sdl.sh in the game's sources.

Any other build of SDL 1.2 may take its place, such as a distribution's own
libSDL-1.2.so.0 or sdl12-compat's: put it in lib/ under the same name.
NOTE
sdl_build_close
