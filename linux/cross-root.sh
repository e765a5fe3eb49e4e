#!/usr/bin/env bash
# Makes, once, a Debian 12 root of its own for cross-building the Debian
# packages for ARCH: the build machine's architecture, with ARCH added and
# its cross compilers, made with mmdebstrap into a cache folder outside the
# sources. Prints its path. The build machine's own packages stay as they
# are (installing libsdl1.2-dev for ARCH there would remove its own).
# The package's build dependencies are installed into it at each build, as
# linux/debian/control declares them.
# Usage: cross-root.sh ARCH [CACHE_DIR]
set -euo pipefail
arch=$1
cache=${2:-${MORDAVEX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mordavex}}
native=$(dpkg --print-architecture)
suite=bookworm
packages="crossbuild-essential-$arch,dpkg-dev,file"
# Named after this script's own bytes, so that a changed recipe makes it anew.
recipe=$(sha256sum "$0" | cut -c1-12)
root="$cache/debian-12-$native-cross-$arch-$recipe"
if [ -f "$root/.complete" ]; then
  echo "$root"
  exit 0
fi

mkdir -p "$cache"
rm -rf "$root" "$root.partial"
# The machine's own Debian mirror and keys, as apt here is set up.
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
mmdebstrap --mode=root --variant=apt --architectures="$native,$arch" --include="$packages" \
  "$suite" "$root.partial" "$sources" >&2
mv "$root.partial" "$root"
touch "$root/.complete"
echo "$root"
