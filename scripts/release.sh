#!/usr/bin/env bash
# Builds every download of the commit checked out into dist/ (under
# MORDAVEX_OUTPUT_DIR when it is set, as every build script does), each the
# same bytes wherever and whenever it is built, and dist/SHA256SUMS over them:
#   mordavex-VERSION.tar.gz      the sources (as Debian's .orig.tar.gz)
#   mordavex-VERSION-web.zip     the page, for any static host
# and what each build script lists in its dist/*.made: the Debian source
# package and packages of this machine's release for its own architecture
# and each other one (build-deb.sh [--arch ARCH]), those of each other
# release in dist/SUITE/ (build-deb.sh --suite SUITE), the Windows zip and
# installer (build-windows.sh) and the Linux downloads for any distribution
# (build-linux.sh --arch ARCH). The releases and architectures are those of
# linux/platforms. The .buildinfo and .changes beside the packages say when
# and on what they were built, so they differ from build to build and have
# no checksum here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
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
other_arches=()
for arch in $("$platforms" arches packages); do
  [ "$arch" = "$native" ] || other_arches+=("$arch")
done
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
"$root/scripts/build-web.sh"
for arch in "${download_arches[@]}"; do
  "$root/scripts/build-linux.sh" --arch "$arch"
done

echo "== the sources and the page"
# The sources' tarball is the source package's upstream tarball, as its build lists it.
made=("deb-$native_suite-$native")
for arch in "${other_arches[@]}"; do made+=("deb-$native_suite-$arch"); done
for suite in "${other_suites[@]}"; do made+=("deb-$suite-$native"); done
made+=(windows)
for arch in "${download_arches[@]}"; do made+=("linux-$arch"); done
orig=$(made_files "$dist" "${made[0]}" | grep -x 'mordavex_.*\.orig\.tar\.gz')
cp "$dist/$orig" "$dist/mordavex-$version.tar.gz"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -r "$dist/web" "$stage/mordavex-$version-web"
"$root/scripts/pack-zip.sh" "$stage" "mordavex-$version-web" "$dist/mordavex-$version-web.zip"

downloads=("mordavex-$version.tar.gz" "mordavex-$version-web.zip")
for build in "${made[@]}"; do
  listed=$(made_files "$dist" "$build")
  while IFS= read -r file; do
    case "$file" in *.buildinfo | *.changes) ;; *) downloads+=("$file") ;; esac
  done <<< "$listed"
done
(cd "$dist" && sha256sum "${downloads[@]}" > SHA256SUMS)
echo "== $dist/SHA256SUMS"
cat "$dist/SHA256SUMS"
