#!/usr/bin/env bash
# Prints the paths of what a build script last wrote into dist/ (under
# MORDAVEX_OUTPUT_DIR when it is set), one a line, as the build's own list,
# dist/BUILD.made, names them; with PATTERN, only those whose name matches
# it (a shell pattern). BUILD is deb-SUITE-ARCH (build-deb.sh), windows,
# web or linux-ARCH (build-linux.sh). The names of the downloads are read
# there, never worked out again.
# Usage: made.sh BUILD [PATTERN]    e.g. made.sh deb-bookworm-amd64 'mordavex_*.deb'
set -euo pipefail
. "$(dirname "$0")/lib.sh"
build=${1:?"usage: $0 BUILD [PATTERN]"}
pattern=${2:-*}
dist=$(cd "${MORDAVEX_OUTPUT_DIR:-$scripts/..}" && pwd)/dist
listed=$(made_files "$dist" "$build")
found=no
while IFS= read -r file; do
  # shellcheck disable=SC2053  # the pattern is a pattern
  if [[ ${file##*/} == $pattern ]]; then
    echo "$dist/$file"
    found=yes
  fi
done <<< "$listed"
[ "$found" = yes ] || { echo "made: $build wrote nothing named $pattern into $dist" >&2; exit 1; }
