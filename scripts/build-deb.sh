#!/usr/bin/env bash
# Builds the game the Debian way: a debhelper source package from the files
# git tracks (as they are in the working tree) with linux/debian/ as its
# debian/, then the binary packages with dpkg-buildpackage. Writes the .dsc,
# its tarballs, the .deb and its -dbgsym, the .buildinfo and the .changes
# into dist/. Unsigned: sign with debsign to upload.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" deb

version=$(sed -n 's/^project(mordavex VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
package_version=$(dpkg-parsechangelog -l "$root/linux/debian/changelog" -S Version)
if [ "${package_version%-*}" != "$version" ]; then
  echo "build-deb: linux/debian/changelog is at $package_version, the game at $version: add a changelog entry" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/mordavex-$version"
mkdir "$tree"
git -C "$root" ls-files -z | (cd "$root" && xargs -0 cp --parents -t "$tree")
# The upstream tarball, made the same way every time from the same files.
epoch=$(dpkg-parsechangelog -l "$root/linux/debian/changelog" -S Timestamp)
tar -C "$work" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  -czf "$work/mordavex_$version.orig.tar.gz" "mordavex-$version"
cp -r "$root/linux/debian" "$tree/debian"

(cd "$tree" && dpkg-buildpackage -us -uc >"$work/build.log" 2>&1) || {
  tail -n 60 "$work/build.log"; echo "build-deb: dpkg-buildpackage failed" >&2; exit 1; }

mkdir -p "$root/dist"
rm -f "$root"/dist/mordavex_* "$root"/dist/mordavex-dbgsym_*
cp "$work"/mordavex_"$version"* "$work"/mordavex-dbgsym_* "$root/dist/"
ls -l "$root"/dist/mordavex_* "$root"/dist/mordavex-dbgsym_*
