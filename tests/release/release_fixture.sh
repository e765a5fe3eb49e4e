#!/usr/bin/env bash
# The test suite's own release. Where the test command asks for it
# (MORDAVEX_TEST_RELEASE=yes: a tree that is its last commit, run as root),
# builds the release of that commit with scripts/release.sh into OUTPUT
# (MORDAVEX_OUTPUT_DIR=OUTPUT) and notes the commit in
# OUTPUT/release.commit once it is whole: every platform's fixture then plays
# the release's own files (tests/release/take_or_build.sh), and
# tests/release/reproducible.sh --first OUTPUT compares a second build with
# them. Otherwise each platform's fixture builds what the tree holds.
# Usage: release_fixture.sh SOURCES OUTPUT
set -euo pipefail
sources=$(cd "${1:?usage: $0 SOURCES OUTPUT}" && pwd)
output=${2:?usage: $0 SOURCES OUTPUT}
if [ "${MORDAVEX_TEST_RELEASE:-}" != yes ]; then
  echo "each platform's fixture builds what the tree holds (MORDAVEX_TEST_RELEASE is not yes)"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "each platform's fixture builds what the tree holds: the release builds in Debian roots, which needs root"
  exit 0
fi
commit=$(git -C "$sources" rev-parse HEAD)
# Built already, whole, from this very tree: the same bytes again.
if [ "$(cat "$output/release.commit" 2>/dev/null || true)" = "$commit" ] &&
   [ -z "$(git -C "$sources" status --porcelain)" ]; then
  echo "release_fixture: $output/dist holds the release of $commit already"
  exit 0
fi
mkdir -p "$output"
rm -f "$output/release.commit"
MORDAVEX_OUTPUT_DIR=$output "$sources/scripts/release.sh"
echo "$commit" > "$output/release.commit"
echo "release_fixture: the tests play the release of $commit, in $output/dist"
