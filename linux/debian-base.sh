#!/usr/bin/env bash
# Makes, once, the tarball of a clean Debian release (SUITE, such as trixie)
# for this machine's architecture, as Debian's install tests start from it:
# piuparts unpacks it to install and purge a package, autopkgtest to play the
# installed game. Made with mmdebstrap from the machine's own Debian mirror,
# whose sources it keeps, into a cache folder outside the sources; prints its
# path. Named after the release, the mirror and this script's bytes; a new
# one removes the older ones of its release.
# Usage: debian-base.sh SUITE [CACHE_DIR]
set -euo pipefail
suite=${1:?"usage: $0 SUITE [CACHE_DIR]"}
cache=${2:-$("$(dirname "$0")/../scripts/cache-dir.sh" roots)}
native=$(dpkg --print-architecture)
mirror=$("$(dirname "$0")/../scripts/debian-mirror.sh")
recipe=$( (cat "$0"; echo "$suite $mirror") | sha256sum | cut -c1-12)
tarball="$cache/debian-base-$suite-$native-$recipe.tar.gz"
if [ -f "$tarball" ]; then
  echo "$tarball"
  exit 0
fi
mkdir -p "$cache"
exec 9>"$cache/debian-base-$suite-$native.lock"
flock 9
if [ ! -f "$tarball" ]; then
  rm -f "$cache/debian-base-$suite-$native-"*.tar.gz*
  # Made by a root's own tools (--mode=root), so every file is root's.
  mmdebstrap --mode=root --variant=minbase "$suite" "$tarball.partial.tar.gz" "deb $mirror $suite main" >&2
  mv "$tarball.partial.tar.gz" "$tarball"
fi
echo "$tarball"
