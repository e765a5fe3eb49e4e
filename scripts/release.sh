#!/usr/bin/env bash
# Builds every download of the commit checked out into dist/, each the same
# bytes wherever and whenever it is built, and dist/SHA256SUMS over them:
#   mordavex-VERSION.tar.gz                  the sources (as Debian's .orig.tar.gz)
#   mordavex_VERSION-1.dsc, .debian.tar.xz   the Debian source package
#   mordavex_VERSION-1_amd64.deb, mordavex-dbgsym_VERSION-1_amd64.deb
#   mordavex_VERSION-1_arm64.deb, mordavex-dbgsym_VERSION-1_arm64.deb
#   trixie/                                  the same for Debian 13: its source
#                                            package, its amd64 .deb and -dbgsym
#   mordavex-VERSION-windows-x64.zip, mordavex-VERSION-windows-x64-setup.exe
#   mordavex-VERSION-web.zip                 the page, for any static host
# The .buildinfo and .changes beside them say when and on what the packages
# were built, so they differ from build to build and have no checksum here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh" release

if [ -n "$(git status --porcelain)" ]; then
  echo "release: the working tree differs from the last commit; commit or stash first:" >&2
  git status --short >&2
  exit 1
fi
# Every date in every download is the last commit's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
version=$("$root/scripts/version.sh")
echo "== release $version of $(git rev-parse --short HEAD), dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC"

rm -rf dist
"$root/scripts/build-deb.sh"
"$root/scripts/build-deb.sh" --arch arm64
"$root/scripts/build-deb.sh" --suite trixie
"$root/scripts/build-windows.sh"
"$root/scripts/build-web.sh"

echo "== the sources and the page"
cp "dist/mordavex_$version.orig.tar.gz" "dist/mordavex-$version.tar.gz"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -r dist/web "$stage/mordavex-$version-web"
"$root/scripts/pack-zip.sh" "$stage" "mordavex-$version-web" "$root/dist/mordavex-$version-web.zip"

downloads=("mordavex-$version.tar.gz"
           "mordavex_$version.orig.tar.gz" "mordavex_$version-1.dsc" "mordavex_$version-1.debian.tar.xz"
           "mordavex_$version-1_amd64.deb" "mordavex-dbgsym_$version-1_amd64.deb"
           "mordavex_$version-1_arm64.deb" "mordavex-dbgsym_$version-1_arm64.deb"
           "trixie/mordavex_$version.orig.tar.gz" "trixie/mordavex_$version-1.dsc"
           "trixie/mordavex_$version-1.debian.tar.xz"
           "trixie/mordavex_$version-1_amd64.deb" "trixie/mordavex-dbgsym_$version-1_amd64.deb"
           "mordavex-$version-windows-x64.zip" "mordavex-$version-windows-x64-setup.exe"
           "mordavex-$version-web.zip")
(cd dist && sha256sum "${downloads[@]}" > SHA256SUMS)
echo "== dist/SHA256SUMS"
cat dist/SHA256SUMS
