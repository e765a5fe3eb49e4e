#!/usr/bin/env bash
# Readies the page for the end-to-end tests as a host gets it: the web zip
# of the release, unpacked into OUT, its one folder's files straight under
# it; or else, where the tree is built instead (scripts/build-web.sh, by
# tests/release/take_or_build.sh), the dist/web/ the zip would be packed
# from.
# Usage: web_download_page.sh SOURCES OUT
set -euo pipefail
sources=$1 out=$2
"$sources/tests/release/take_or_build.sh" "$sources" "$sources/scripts/build-web.sh"
output=${MORDAVEX_OUTPUT_DIR:-$sources}
dist="$output/dist"
rm -rf "$out" "$out.unpacked"
# The release is whole there while its commit is noted (release_fixture.sh).
if [ -f "$output/release.commit" ]; then
  zip=$(sed -n 's/^[0-9a-f]*  \(.*-web\.zip\)$/\1/p' "$dist/SHA256SUMS")
  [ -n "$zip" ] || { echo "web_download_page: the release's SHA256SUMS lists no web zip" >&2; exit 1; }
  mkdir -p "$out.unpacked"
  (cd "$out.unpacked" && unzip -q "$dist/$zip")
  mv "$out.unpacked"/*/ "$out"
  rmdir "$out.unpacked"
  echo "$zip unpacked into $out"
else
  cp -r "$dist/web" "$out"
  echo "$dist/web copied into $out"
fi
