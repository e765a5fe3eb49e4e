#!/usr/bin/env bash
# Builds the download that plays on any Linux distribution with X and the C
# library of the release linux/platforms builds the downloads on, or a later
# one: writes dist/mordavex-VERSION-linux-x86_64.tar.gz, or with --arch
# arm64 dist/mordavex-VERSION-linux-aarch64.tar.gz, each one folder of the
# same name (linux/download/ names it), and lists it in dist/linux-ARCH.made.
# Built in a root of that release (linux/debian-root.sh --download, made
# once with mmdebstrap, so run it as root); SDL 1.2 from
# Debian's source package goes beside the game (linux/build-sdl.sh, built
# once into the root's cache). MORDAVEX_OUTPUT_DIR moves dist/ elsewhere
# (the tests build into their own tree).
# Usage: build-linux.sh [--arch ARCH]   (the architectures of linux/platforms with downloads)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
platforms="$root/scripts/platforms.sh"
# The oldest release whose C library the downloads need, and what is built there.
build_suite=$("$platforms" releases downloads-built)
build_release="Debian $("$platforms" number "$build_suite")"
download_arches=$("$platforms" arches downloads)
arch=$("$platforms" native-arch)
while [ $# -gt 0 ]; do
  case "$1" in
    --arch)
      [ $# -ge 2 ] && [ -n "$2" ] || { echo "build-linux: --arch needs an architecture: $download_arches" >&2; exit 2; }
      arch=$2
      shift 2 ;;
    *) echo "usage: $0 [--arch ARCH]  (ARCH: $download_arches)" >&2; exit 2 ;;
  esac
done
case " $download_arches " in
  *" $arch "*) machine=$("$platforms" machine "$arch") ;;
  *) echo "build-linux: no download for '$arch': $download_arches (linux/platforms)" >&2; exit 2 ;;
esac
output=${MORDAVEX_OUTPUT_DIR:-$root}
made="linux-$arch"
# Dated as a build of this commit is, in the root too.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$("$root/scripts/source-date-epoch.sh")}
export SOURCE_DATE_EPOCH

if [ "$("$platforms" native-release)" != "$build_suite" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "build-linux: the download is built in a root of $build_release (mmdebstrap, chroot): run it as root" >&2
    exit 1
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/src"
  copy_sources "$root" "$work/src"
  echo "== the $machine download, in a root of $build_release"
  "$root/linux/in-debian-root.sh" --download "$build_suite" "$work" src/scripts/build-linux.sh --arch "$arch"
  mkdir -p "$output/dist"
  tarball=$(made_files "$work/src/dist" "$made")
  cp "$work/src/dist/$tarball" "$output/dist/"
  record_made "$output/dist" "$made" "$tarball"
  ls -l "$output/dist/$tarball"
  exit 0
fi

# In that release itself (the root above, or a machine of that release).
"$root/scripts/install-deps.sh" linux-download
triplet="$machine-linux-gnu"
echo "== SDL 1.2 for $triplet"
sdl_prefix=$("$root/linux/build-sdl.sh" "$triplet")
echo "SDL in $sdl_prefix"

echo "== the game"
build="$output/build-linux-$machine"
cross=()
[ "$arch" = "$("$platforms" native-arch)" ] ||
  cross=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$machine")
cmake -S "$root" -B "$build" "${cross[@]}" -DCMAKE_CXX_COMPILER="$triplet-g++" \
  -DCMAKE_BUILD_TYPE=Release -DMORDAVEX_LINUX_DOWNLOAD=ON -DMORDAVEX_SDL_PREFIX="$sdl_prefix" \
  -DSDL_INCLUDE_DIR="$sdl_prefix/include/SDL" -DSDL_LIBRARY="$sdl_prefix/lib/libSDL.so" >/dev/null
cmake --build "$build" --target mordavex -j "$(nproc)"
name=$(cat "$build/download-name")

echo "== the download"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/$name" --strip >/dev/null
mkdir -p "$output/dist"
# The same bytes from the same sources: sorted, dated SOURCE_DATE_EPOCH,
# owned by nobody in particular, with the modes git gives files.
tar -C "$stage" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  --mode=u+rwX,go=rX -cf - "$name" | gzip -9n > "$output/dist/$name.tar.gz"
record_made "$output/dist" "$made" "$name.tar.gz"
ls -l "$output/dist/$name.tar.gz"
