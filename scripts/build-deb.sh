#!/usr/bin/env bash
# Builds the game the Debian way: a debhelper source package from the files
# git tracks (as they are in the working tree) with linux/debian/ as its
# debian/, then the binary packages with dpkg-buildpackage. Writes the .dsc,
# its tarballs, the .deb and its -dbgsym, the .buildinfo and the .changes
# into dist/. Unsigned: sign with debsign to upload.
#
# With --arch ARCH (arm64, say), cross-builds the binary packages for ARCH
# from the same source package instead, with `dpkg-buildpackage -a ARCH` in
# a root of its own (linux/debian-root.sh SUITE ARCH), and writes only ARCH's .deb, its
# -dbgsym, .buildinfo and .changes.
#
# With --suite SUITE (trixie, say), builds them all for another Debian release
# instead, by this same script run in a root of that release
# (linux/in-debian-root.sh), and writes them into dist/SUITE/. The machine's
# own release is the default, and its packages go into dist/ itself. The
# releases and architectures it builds for are those of linux/platforms.
# Each build lists what it wrote in dist/deb-SUITE-ARCH.made (scripts/lib.sh).
# MORDAVEX_OUTPUT_DIR moves dist/ elsewhere (the tests build into their own tree).
# Usage: build-deb.sh [--arch ARCH] [--suite SUITE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
dist=${MORDAVEX_OUTPUT_DIR:-$root}/dist
native=$("$root/scripts/platforms.sh" native-arch)
arch=$native
native_suite=$("$root/scripts/platforms.sh" native-release)
suite=$native_suite
usage="usage: $0 [--arch ARCH] [--suite SUITE]"
while [ $# -gt 0 ]; do
  case "$1" in
    --arch | --suite)
      if [ $# -lt 2 ] || [ -z "$2" ]; then
        echo "build-deb: $1 needs $([ "$1" = --arch ] && echo "an architecture, such as arm64" ||
          echo "a Debian release's codename, such as trixie")" >&2
        exit 2
      fi
      if [ "$1" = --arch ]; then arch=$2; else suite=$2; fi
      shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
# Each release's package declares the Debian Policy of its release, which
# that release's lintian checks it against.
standards_version=$("$root/scripts/platforms.sh" policy "$suite" 2>/dev/null) || {
  echo "build-deb: Debian '$suite' is not among the releases in linux/platforms: add it there" >&2; exit 1; }
if [ "$arch" != "$native" ] && ! "$root/scripts/platforms.sh" machine "$arch" >/dev/null 2>&1; then
  echo "build-deb: '$arch' is not among the architectures in linux/platforms: add it there" >&2
  exit 1
fi
# The cross-building root is of this machine's release: another release's
# packages for another architecture are built on that release itself.
if [ "$arch" != "$native" ] && [ "$suite" != "$native_suite" ]; then
  echo "build-deb: cannot cross-build for $arch on Debian $suite here, only on Debian $native_suite:" \
    "run build-deb.sh --arch $arch on a machine of Debian $suite" >&2
  exit 1
fi
if { [ "$arch" != "$native" ] || [ "$suite" != "$native_suite" ]; } && [ "$(id -u)" -ne 0 ]; then
  echo "build-deb: a build for $arch on Debian $suite makes and enters a root of its own (mmdebstrap, chroot): run it as root" >&2
  exit 1
fi

made="deb-$suite-$arch"
if [ "$suite" != "$native_suite" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/src"
  copy_sources "$root" "$work/src"
  "$root/linux/in-debian-root.sh" "$suite" "$work" src/scripts/build-deb.sh
  mkdir -p "$dist/$suite"
  rm -f "$dist/$suite"/mordavex*
  listed=$(made_files "$work/src/dist" "$made")
  files=()
  while IFS= read -r file; do
    cp "$work/src/dist/$file" "$dist/$suite/"
    files+=("$suite/$file")
  done <<< "$listed"
  record_made "$dist" "$made" "${files[@]}"
  ls -l "$dist/$suite"
  exit 0
fi

"$root/scripts/install-deps.sh" deb
[ "$arch" = "$native" ] || "$root/scripts/install-deps.sh" cross-deb

# The version, the homepage and the maintainer are set once, in CMakeLists.txt.
version=$("$root/scripts/version.sh")
homepage=$(sed -n 's/^set(MORDAVEX_HOMEPAGE "\([^"]*\)".*/\1/p' "$root/CMakeLists.txt")
maintainer=$(sed -n 's/^set(MORDAVEX_MAINTAINER "\([^"]*\)".*/\1/p' "$root/CMakeLists.txt")
if [ -z "$version" ] || [ -z "$homepage" ] || [ -z "$maintainer" ]; then
  echo "build-deb: no version, homepage or maintainer found in CMakeLists.txt" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# debian/ is linux/debian/ with the homepage and the maintainer filled in.
debian="$work/debian"
cp -r "$root/linux/debian" "$debian"
for file in "$debian/control" "$debian/copyright" "$debian/changelog"; do
  fill_template "$file" MORDAVEX_HOMEPAGE="$homepage" MORDAVEX_MAINTAINER="$maintainer" \
    STANDARDS_VERSION="$standards_version"
done
package_version=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
if [ "${package_version%-*}" != "$version" ]; then
  echo "build-deb: linux/debian/changelog is at $package_version, the game at $version: add a changelog entry" >&2
  exit 1
fi

tree="$work/mordavex-$version"
mkdir "$tree"
copy_sources "$root" "$tree"
# The upstream tarball, made the same way every time from the same files:
# dated as a release dates it (SOURCE_DATE_EPOCH), else as the changelog's
# last entry, with the modes git gives them whatever the umask.
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$debian/changelog" -S Timestamp)}
tar -C "$work" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --mode=u+rwX,go=rX \
  -cf - "mordavex-$version" | gzip -9n > "$work/mordavex_$version.orig.tar.gz"
mv "$debian" "$tree/debian"

mkdir -p "$dist"
if [ "$arch" = "$native" ]; then
  (cd "$tree" && dpkg-buildpackage -us -uc >"$work/build.log" 2>&1) || {
    cat "$work/build.log"; echo "build-deb: dpkg-buildpackage failed" >&2; exit 1; }
  rm -f "$dist"/mordavex_"$version".orig.tar.gz "$dist"/mordavex_"$version"-*.{dsc,debian.tar.xz} \
    "$dist"/mordavex{,-dbgsym}_*_"$arch".{deb,buildinfo,changes}
else
  # In the root made for it, the sources mounted on its /build, so that the
  # packages do not depend on where the sources were, and the root stays
  # as it was made (linux/in-debian-root.sh). The root holds the build
  # dependencies debian/control declares; nothing is installed into it
  # once made. Dated as the native build is: by a release's
  # SOURCE_DATE_EPOCH, else by the changelog.
  mkdir -p "$work/cross"
  cp -r "$tree" "$work/mordavex_$version.orig.tar.gz" "$work/cross/"
  in_cross_root=("$root/linux/in-debian-root.sh" --arch "$arch" "$native_suite" "$work/cross"
                 env --chdir="/build/mordavex-$version")
  "${in_cross_root[@]}" dpkg-checkbuilddeps -a "$arch" >"$work/build-deps.log" 2>&1 || {
    cat "$work/build-deps.log"
    echo "build-deb: the root for $arch lacks build dependencies: add them to linux/debian-root.sh" >&2; exit 1; }
  "${in_cross_root[@]}" dpkg-buildpackage -a "$arch" -B -us -uc >"$work/build.log" 2>&1 || {
    cat "$work/build.log"; echo "build-deb: dpkg-buildpackage -a $arch failed" >&2; exit 1; }
  cp "$work"/cross/mordavex{,-dbgsym}_*_"$arch".* "$work/"
  rm -f "$dist"/mordavex{,-dbgsym}_*_"$arch".{deb,buildinfo,changes}
fi
files=("$work"/mordavex_*_"$arch".{deb,buildinfo,changes} "$work"/mordavex-dbgsym_*_"$arch".deb)
[ "$arch" != "$native" ] ||
  files+=("$work"/mordavex_"$version".orig.tar.gz "$work"/mordavex_"$version"-*.{dsc,debian.tar.xz})
cp "${files[@]}" "$dist/"
record_made "$dist" "$made" "${files[@]##*/}"
(cd "$dist" && ls -l "${files[@]##*/}")
