#!/usr/bin/env bash
# Makes, once, a root of a Debian release (SUITE, such as trixie) for this
# machine's architecture, with what building the game, its Debian package,
# its page and its Windows game, and playing it, need there, made with mmdebstrap from the machine's own Debian mirror into a
# cache folder outside the sources. Prints its path. Named after what it
# holds: the release, the mirror, the packages and this script's bytes; a
# new one removes the older roots of its release. Nothing changes a root
# once it is made: builds bind-mount their own folder on its /build.
# Usage: debian-root.sh SUITE [CACHE_DIR]
set -euo pipefail
suite=${1:?"usage: $0 SUITE [CACHE_DIR]"}
cache=${2:-${MORDAVEX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mordavex}}
native=$(dpkg --print-architecture)
# What the build scripts need, and Mesa, which SDL2 loads when a player asks
# for its OpenGL renderer.
packages=$("$(dirname "$0")/../scripts/install-deps.sh" --list play deb web windows | tr '\n' ,)
packages+="libgl1-mesa-dri,libglx-mesa0"
mirror=$("$(dirname "$0")/../scripts/debian-mirror.sh")
recipe=$( (cat "$0"; echo "$suite $mirror $packages") | sha256sum | cut -c1-12)
root="$cache/debian-$suite-$native-$recipe"
if [ -f "$root/.complete" ]; then
  echo "$root"
  exit 0
fi

mkdir -p "$cache"
for old in "$cache/debian-$suite-$native-"*; do
  [ -d "$old" ] && [ "$old" != "$root" ] || continue
  # A build that was killed may have left its mounts: never remove through them.
  for mount in "$old/build" "$old/proc"; do
    if mountpoint -q "$mount"; then umount -l "$mount"; fi
  done
  rm -rf --one-file-system "$old"
  rm -f "$old.lock"
done
rm -rf --one-file-system "$root.partial"
mmdebstrap --mode=root --variant=apt --include="$packages" "$suite" "$root.partial" "deb $mirror $suite main" >&2
mkdir "$root.partial/build"
chroot "$root.partial" dpkg-query -W > "$root.partial/.packages"
mv "$root.partial" "$root"
touch "$root/.complete"
echo "$root"
