#!/usr/bin/env bash
# Measures the page's first frame on a network a round trip away
# (bench/first_frame.py), the page of this tree beside the page of each
# COMMIT named, each built by its own scripts/build-web.sh in a clone of its
# own: online and offline, with the requests each made before its first frame.
# ROUNDS (default 5) loads of each, interleaved; ROUND_TRIP_MS (default 150).
# Usage: measure_first_frame.sh [COMMIT...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-5}
"$root/scripts/install-deps.sh" bench-web
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "measure_first_frame: building this tree's page" >&2
MORDAVEX_OUTPUT_DIR="$work/this" "$root/scripts/build-web.sh" >/dev/null
builds=("this tree=$work/this/dist/web")
for commit in "$@"; do
  echo "measure_first_frame: building the page of $commit" >&2
  clone="$work/clone-${#builds[@]}"
  git clone --quiet --no-checkout "$root" "$clone"
  git -C "$clone" checkout --quiet "$commit"
  MORDAVEX_OUTPUT_DIR="$clone-built" "$clone/scripts/build-web.sh" >/dev/null
  builds+=("$commit=$clone-built/dist/web")
done
"$root/bench/first_frame.py" "$rounds" "${builds[@]}"
