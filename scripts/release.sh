#!/usr/bin/env bash
# Builds every download of the commit checked out into dist/ (under
# MORDAVEX_OUTPUT_DIR when it is set, as every build script does), each the
# same bytes wherever and whenever it is built, and dist/SHA256SUMS over them:
#   mordavex-VERSION.tar.gz                  the sources (as Debian's .orig.tar.gz)
#   mordavex_VERSION-1.dsc, .debian.tar.xz   the Debian source package
#   mordavex_VERSION-1_amd64.deb, mordavex-dbgsym_VERSION-1_amd64.deb  (this machine's architecture)
#   mordavex_VERSION-1_ARCH.deb, mordavex-dbgsym_VERSION-1_ARCH.deb
#                                            the same for each other architecture
#   SUITE/                                   the same for each other Debian release:
#                                            its source package, its .deb and -dbgsym
#   mordavex-VERSION-windows-x64.zip, mordavex-VERSION-windows-x64-setup.exe
#   mordavex-VERSION-web.zip                 the page, for any static host
#   mordavex-VERSION-linux-MACHINE.tar.gz    the game for any Linux distribution
#                                            with glibc 2.31 or later and X
#                                            (x86_64, aarch64)
# The releases and architectures are those of linux/platforms. The
# .buildinfo and .changes beside them say when and on what the packages
# were built, so they differ from build to build and have no checksum here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Refused first, before anything is installed or built.
if [ -n "$(git status --porcelain)" ]; then
  echo "release: the working tree differs from the last commit; commit or stash first:" >&2
  git status --short >&2
  exit 1
fi
"$root/scripts/install-deps.sh" release

# Every date in every download is the last commit's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
version=$("$root/scripts/version.sh")
echo "== release $version of $(git rev-parse --short HEAD), dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC"

dist=${MORDAVEX_OUTPUT_DIR:-$root}/dist
platforms="$root/scripts/platforms.sh"
native=$("$platforms" native-arch)
native_suite=$("$platforms" native-release)
read -ra other_arches <<< "$("$platforms" arches packages)"
other_suites=()
for suite in $("$platforms" releases packages); do
  [ "$suite" = "$native_suite" ] || other_suites+=("$suite")
done
read -ra download_arches <<< "$("$platforms" arches downloads)"
rm -rf "$dist"
"$root/scripts/build-deb.sh"
for arch in "${other_arches[@]}"; do
  "$root/scripts/build-deb.sh" --arch "$arch"
done
for suite in "${other_suites[@]}"; do
  "$root/scripts/build-deb.sh" --suite "$suite"
done
"$root/scripts/build-windows.sh"
windows=$(cat "${MORDAVEX_OUTPUT_DIR:-$root}/build-windows/download-name")
"$root/scripts/build-web.sh"
for arch in "${download_arches[@]}"; do
  "$root/scripts/build-linux.sh" --arch "$arch"
done

echo "== the sources and the page"
cp "$dist/mordavex_$version.orig.tar.gz" "$dist/mordavex-$version.tar.gz"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -r "$dist/web" "$stage/mordavex-$version-web"
"$root/scripts/pack-zip.sh" "$stage" "mordavex-$version-web" "$dist/mordavex-$version-web.zip"

downloads=("mordavex-$version.tar.gz")
source_package=("mordavex_$version.orig.tar.gz" "mordavex_$version-1.dsc" "mordavex_$version-1.debian.tar.xz")
downloads+=("${source_package[@]}" "mordavex_$version-1_$native.deb" "mordavex-dbgsym_$version-1_$native.deb")
for arch in "${other_arches[@]}"; do
  downloads+=("mordavex_$version-1_$arch.deb" "mordavex-dbgsym_$version-1_$arch.deb")
done
for suite in "${other_suites[@]}"; do
  downloads+=("${source_package[@]/#/$suite/}"
              "$suite/mordavex_$version-1_$native.deb" "$suite/mordavex-dbgsym_$version-1_$native.deb")
done
downloads+=("$windows.zip" "$windows-setup.exe" "mordavex-$version-web.zip")
for arch in "${download_arches[@]}"; do
  downloads+=("mordavex-$version-linux-$("$platforms" machine "$arch").tar.gz")
done
(cd "$dist" && sha256sum "${downloads[@]}" > SHA256SUMS)
echo "== $dist/SHA256SUMS"
cat "$dist/SHA256SUMS"
