#!/usr/bin/env bash
# Makes, once, a Debian 12 root of its own for cross-building the Debian
# packages for ARCH: the build machine's architecture, with ARCH added, its
# cross compilers and the package's build dependencies for ARCH (as
# linux/debian/control declares them), made with mmdebstrap from the
# machine's own mirror into a cache folder outside the sources
# ($MORDAVEX_ROOT_CACHE_DIR, else the project's cache). Prints its path.
# The build machine's own packages stay as they are (installing
# libsdl1.2-dev for ARCH there would remove its own). Named after what went
# into it: this script's bytes, the mirror and the packages asked for, then
# the versions of the packages it got; a new one removes the older roots of
# its kind. Nothing changes a root once it is made.
# Usage: cross-root.sh ARCH [CACHE_DIR]
set -euo pipefail
arch=$1
cache=${2:-${MORDAVEX_ROOT_CACHE_DIR:-${MORDAVEX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mordavex}}}
native=$(dpkg --print-architecture)
suite=bookworm
packages="build-essential,crossbuild-essential-$arch,dpkg-dev,file,debhelper,cmake,libsdl1.2-dev:$arch"
mirror=$("$(dirname "$0")/../scripts/debian-mirror.sh")
recipe=$( (cat "$0"; echo "$suite $mirror $packages") | sha256sum | cut -c1-12)
kind="$cache/debian-12-$native-cross-$arch"
made() {
  local candidate
  for candidate in "$kind-$recipe-"*; do
    if [ -f "$candidate/.complete" ]; then echo "$candidate"; return 0; fi
  done
  return 1
}
if made; then exit 0; fi

mkdir -p "$cache"
exec 9>"$kind.making"
flock 9
if made; then exit 0; fi
for old in "$kind-"*; do
  [ -d "$old" ] || continue
  # A build that was killed may have left its mounts: never remove through them.
  for mount in "$old/build" "$old/proc"; do
    if mountpoint -q "$mount"; then umount -l "$mount"; fi
  done
  rm -rf --one-file-system "$old"
  rm -f "$old.lock"
done
partial="$kind-$recipe.partial"
rm -rf --one-file-system "$partial"
mmdebstrap --mode=root --variant=apt --architectures="$native,$arch" --include="$packages" \
  "$suite" "$partial" "deb $mirror $suite main" >&2
mkdir "$partial/build"
chroot "$partial" dpkg-query -W > "$partial/.packages"
root="$kind-$recipe-$(sha256sum "$partial/.packages" | cut -c1-8)"
mv "$partial" "$root"
touch "$root/.complete"
echo "$root"
