#!/usr/bin/env bash
# Makes, once, a root of a Debian release (SUITE, such as trixie), made with
# mmdebstrap from the machine's own Debian mirror into the project's cache
# (scripts/cache-dir.sh roots), and prints its path:
# - for this machine's architecture, with what building the game, its
#   Debian package, its page and its Windows game, and playing it, need there;
# - with ARCH, for cross-building the Debian packages for ARCH: the machine's
#   architecture with ARCH added, its cross compilers and the package's
#   build dependencies for ARCH (as linux/debian/control declares them). The
#   build machine's own packages stay as they are (installing
#   libsdl1.2-dev for ARCH there would remove its own).
# Named after its recipe: the release, the architectures, the mirror, the
# packages asked for and these scripts' bytes; what it got is in its
# .packages. A new one removes the older roots of its kind. Nothing changes
# a root once it is made: builds bind-mount their own folder on its /build
# (linux/in-debian-root.sh).
# Usage: debian-root.sh SUITE [ARCH]
set -euo pipefail
suite=${1:?"usage: $0 SUITE [ARCH]"}
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
native=$(dpkg --print-architecture)
arch=${2:-$native}
cache=$("$scripts/cache-dir.sh" roots)
if [ "$arch" = "$native" ]; then
  # What the build scripts need, Mesa, which SDL2 loads when a player asks
  # for its OpenGL renderer, and npm, which brings the page's build its
  # Closure compiler from the npm registry (this machine's Node.js may bring
  # an npm of its own, so install-deps.sh does not list it).
  packages=$("$scripts/install-deps.sh" --list play deb web windows | tr '\n' ,)
  packages+="libgl1-mesa-dri,libglx-mesa0,npm"
  architectures=$native
  kind="$cache/debian-$suite-$native"
else
  packages="build-essential,crossbuild-essential-$arch,dpkg-dev,file,debhelper,cmake,libsdl1.2-dev:$arch"
  architectures="$native,$arch"
  kind="$cache/debian-cross-$suite-$native-$arch"
fi
mirror=$("$scripts/debian-mirror.sh")
recipe=$( (cat "$0" "$scripts/cache-slot.sh"; echo "$suite $architectures $mirror $packages") | sha256sum | cut -c1-12)
. "$scripts/cache-slot.sh"
cache_slot "$kind" "$recipe"
root=$cache_prefix
mmdebstrap --mode=root --variant=apt --architectures="$architectures" --include="$packages" \
  "$suite" "$root.partial" "deb $mirror $suite main" >&2
mkdir "$root.partial/build"
chroot "$root.partial" dpkg-query -W > "$root.partial/.packages"
mv "$root.partial" "$root"
touch "$root/.complete"
echo "$root"
