#!/usr/bin/env bash
# Builds the game the Debian way: a debhelper source package from the files
# git tracks (as they are in the working tree) with linux/debian/ as its
# debian/, then the binary packages with dpkg-buildpackage. Writes the .dsc,
# its tarballs, the .deb and its -dbgsym, the .buildinfo and the .changes
# into dist/. Unsigned: sign with debsign to upload.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" deb

# The version, the homepage and the maintainer are set once, in CMakeLists.txt.
version=$(sed -n 's/^project(mordavex VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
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
sed -i "s|@MORDAVEX_HOMEPAGE@|$homepage|g; s|@MORDAVEX_MAINTAINER@|$maintainer|g" \
  "$debian/control" "$debian/copyright" "$debian/changelog"
package_version=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
if [ "${package_version%-*}" != "$version" ]; then
  echo "build-deb: linux/debian/changelog is at $package_version, the game at $version: add a changelog entry" >&2
  exit 1
fi

tree="$work/mordavex-$version"
mkdir "$tree"
git -C "$root" ls-files -z | (cd "$root" && xargs -0 cp --parents -t "$tree")
# The upstream tarball, made the same way every time from the same files:
# dated as a release dates it (SOURCE_DATE_EPOCH), else as the changelog's
# last entry, with the modes git gives them whatever the umask.
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$debian/changelog" -S Timestamp)}
tar -C "$work" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --mode=u+rwX,go=rX \
  -cf - "mordavex-$version" | gzip -9n > "$work/mordavex_$version.orig.tar.gz"
mv "$debian" "$tree/debian"

(cd "$tree" && dpkg-buildpackage -us -uc >"$work/build.log" 2>&1) || {
  tail -n 60 "$work/build.log"; echo "build-deb: dpkg-buildpackage failed" >&2; exit 1; }

mkdir -p "$root/dist"
rm -f "$root"/dist/mordavex_* "$root"/dist/mordavex-dbgsym_*
cp "$work"/mordavex_"$version"* "$work"/mordavex-dbgsym_* "$root/dist/"
ls -l "$root"/dist/mordavex_* "$root"/dist/mordavex-dbgsym_*
