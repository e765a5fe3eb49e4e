#!/usr/bin/env bash
# Makes, once, a root of a Debian release (SUITE, such as trixie) for this
# machine's architecture, with what building the game, its Debian package,
# its page and its Windows game, and playing it, need there, made with
# mmdebstrap from the machine's own Debian mirror into a cache folder outside
# the sources ($MORDAVEX_ROOT_CACHE_DIR, else the project's cache). Prints
# its path. Named after what went into it: the release, the mirror, the
# packages asked for and this script's bytes, then the versions of the
# packages it got; a new one removes the older roots of its release. Nothing changes a root once it is made: builds
# bind-mount their own folder on its /build (linux/in-debian-root.sh).
# Usage: debian-root.sh SUITE [CACHE_DIR]
set -euo pipefail
suite=${1:?"usage: $0 SUITE [CACHE_DIR]"}
cache=${2:-${MORDAVEX_ROOT_CACHE_DIR:-${MORDAVEX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mordavex}}}
native=$(dpkg --print-architecture)
# What the build scripts need, Mesa, which SDL2 loads when a player asks
# for its OpenGL renderer, and npm, which brings the page's build its
# Closure compiler from the npm registry (this machine's Node.js may bring
# an npm of its own, so install-deps.sh does not list it).
packages=$("$(dirname "$0")/../scripts/install-deps.sh" --list play deb web windows | tr '\n' ,)
packages+="libgl1-mesa-dri,libglx-mesa0,npm"
mirror=$("$(dirname "$0")/../scripts/debian-mirror.sh")
recipe=$( (cat "$0"; echo "$suite $mirror $packages") | sha256sum | cut -c1-12)
kind="$cache/debian-$suite-$native"
# The root of this recipe, named also after the versions of the packages it
# was made from (a hash of its .packages).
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
mmdebstrap --mode=root --variant=apt --include="$packages" "$suite" "$partial" "deb $mirror $suite main" >&2
mkdir "$partial/build"
chroot "$partial" dpkg-query -W > "$partial/.packages"
root="$kind-$recipe-$(sha256sum "$partial/.packages" | cut -c1-8)"
mv "$partial" "$root"
touch "$root/.complete"
echo "$root"
