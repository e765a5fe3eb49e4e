#!/usr/bin/env bash
# Readies a platform's build for the tests: when MORDAVEX_OUTPUT_DIR holds
# the release of the sources' last commit (tests/release/release_fixture.sh)
# and the tree is that commit, the release's own files are what the tests
# play, and nothing is built; otherwise runs BUILD_COMMAND, which builds
# what the tree holds into MORDAVEX_OUTPUT_DIR (and the release there, if
# any, is no longer whole).
# Usage: take_or_build.sh SOURCES BUILD_COMMAND...
set -euo pipefail
sources=${1:?usage: $0 SOURCES BUILD_COMMAND...}
shift
output=${MORDAVEX_OUTPUT_DIR:?take_or_build: MORDAVEX_OUTPUT_DIR names where the build goes}
made_of=$(cat "$output/release.commit" 2>/dev/null || true)
if [ -n "$made_of" ] && [ "$made_of" = "$(git -C "$sources" rev-parse HEAD)" ] &&
   [ -z "$(git -C "$sources" status --porcelain)" ]; then
  echo "take_or_build: the release of $made_of in $output/dist has it: $(basename "$1") does not run"
  exit 0
fi
rm -f "$output/release.commit"
exec "$@"
