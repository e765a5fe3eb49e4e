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
#   libsdl1.2-dev for ARCH there would remove its own);
# - with --download, for building the downloads that play on any
#   distribution (scripts/build-linux.sh): compilers for amd64 and arm64,
#   CMake, and X's headers for both, nothing else;
# - with --bare, what a bare desktop of that release has: minbase with X's
#   client libraries, for playing those downloads. Of another architecture
#   (ARCH), only unpacked (its maintainer scripts would need binfmt_misc):
#   its C library and X's, which qemu's user mode runs.
# Named after its recipe: the release, the architectures, the mirror, the
# packages asked for and these scripts' bytes; what it got is in its
# .packages. Older roots of its kind go as scripts/cache-slot.sh says, never
# while in use. Nothing changes a root once it is made: builds bind-mount their own folder on its /build
# (linux/in-debian-root.sh).
# Usage: debian-root.sh [--download | --bare] SUITE [ARCH]
set -euo pipefail
usage="usage: $0 [--download | --bare] SUITE [ARCH]"
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
native=$(dpkg --print-architecture)
# The options anywhere among the words, as any command reads them.
purpose=build
words=()
while [ $# -gt 0 ]; do
  case "$1" in
    --download | --bare)
      [ "$purpose" = build ] || [ "$purpose" = "${1#--}" ] ||
        { echo "debian-root: --download and --bare make different roots: give one" >&2; exit 2; }
      purpose=${1#--} ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) words+=("$1") ;;
  esac
  shift
done
[ ${#words[@]} -ge 1 ] && [ ${#words[@]} -le 2 ] || { echo "$usage" >&2; exit 2; }
suite=${words[0]}
arch=${words[1]:-$native}
"$scripts/platforms.sh" number "$suite" >/dev/null 2>&1 ||
  { echo "debian-root: Debian '$suite' is not among the releases in linux/platforms" >&2; exit 1; }
"$scripts/platforms.sh" machine "$arch" >/dev/null 2>&1 ||
  { echo "debian-root: '$arch' is not among the architectures in linux/platforms" >&2; exit 1; }
if [ "$purpose" = download ] && [ "$arch" != "$native" ]; then
  echo "debian-root: the downloads' root is this machine's ($native), with every download's compilers: give no architecture" >&2
  exit 2
fi
cache=$("$scripts/cache-dir.sh" roots)
variant=apt
hooks=()
# The architectures the downloads are built for, as Debian names them.
read -ra download_arches <<< "$("$scripts/platforms.sh" arches downloads)"
if [ "$purpose" = download ]; then
  packages=$("$scripts/install-deps.sh" --list linux-download | paste -sd,)
  architectures=$native
  for other in "${download_arches[@]}"; do
    [ "$other" != "$native" ] || continue
    architectures+=",$other"
    packages+=",crossbuild-essential-$other,libx11-dev:$other,libxext-dev:$other"
  done
  kind="$cache/debian-download-$suite-$native"
elif [ "$purpose" = bare ]; then
  packages="libc6,libx11-6,libxext6"
  architectures=$arch
  if [ "$arch" = "$native" ]; then
    variant=minbase
  else
    variant=extract
    # Its libraries in /usr/lib alone, as a release since Debian 11 lays
    # them out when installed, so that one folder of the root holds them all;
    # the archives kept, which list what it holds.
    hooks=(--hook-dir=/usr/share/mmdebstrap/hooks/merged-usr --skip=cleanup/apt/cache)
  fi
  kind="$cache/debian-bare-$suite-$arch"
elif [ "$arch" = "$native" ]; then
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
recipe=$( (cat "$0"; echo "$purpose $suite $architectures $mirror $packages") | sha256sum | cut -c1-12)
. "$scripts/cache-slot.sh"
cache_slot "$kind" "$recipe"
root=$cache_prefix
mmdebstrap --mode=root --variant="$variant" "${hooks[@]}" --architectures="$architectures" --include="$packages" \
  "$suite" "$root.partial" "deb $mirror $suite main" >&2
mkdir -p "$root.partial/build"
if [ "$variant" = extract ]; then
  # Nothing of another architecture runs here, dpkg-query included: its
  # packages are the archives it was unpacked from.
  for deb in "$root.partial"/var/cache/apt/archives/*.deb; do
    dpkg-deb -W "$deb"
    rm "$deb"
  done > "$root.partial/.packages"
else
  chroot "$root.partial" dpkg-query -W > "$root.partial/.packages"
fi
mv "$root.partial" "$root"
touch "$root/.complete"
echo "$root"
