#!/usr/bin/env bash
# The release's second build, as a test of the suite: where the suite built
# its release to play it (MORDAVEX_TEST_RELEASE=yes, see release_fixture.sh),
# builds the same commit again and compares the bytes
# (reproducible.sh --first OUTPUT) as soon as the first build is done, beside
# the tests that play it. Elsewhere the test command builds the last commit
# twice after the suite, and this test skips.
# Usage: second_build.sh SOURCES OUTPUT
set -euo pipefail
sources=${1:?usage: $0 SOURCES OUTPUT} output=${2:?usage: $0 SOURCES OUTPUT}
skipped=77
if [ "${MORDAVEX_TEST_RELEASE:-}" != yes ]; then
  echo "SKIPPED: the suite plays what the tree holds (MORDAVEX_TEST_RELEASE is not yes); the test command builds the last commit twice after it"
  exit $skipped
fi
exec "$(dirname "$0")/reproducible.sh" --first "$output" "$sources"
