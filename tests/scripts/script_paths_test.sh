#!/usr/bin/env bash
# The scripts' words hold whatever they carry (a space, a quote, &, |, \):
# a template filled as build-deb.sh fills debian/ (scripts/lib.sh
# fill_template) keeps each value as it is, what a build lists as made
# (record_made) is read back by scripts/made.sh as it was named, from an
# output folder of such a name.
# Usage: script_paths_test.sh SOURCES
set -euo pipefail
sources=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$sources/scripts/lib.sh"
odd="Dovrik's & co | here \\1 \\& ~ \$HOME"

# A template, its values taken as they are, each as often as it is named.
printf 'Maintainer: @MAINTAINER@\nHomepage: @HOMEPAGE@\n (@MAINTAINER@)\nStandards-Version: @POLICY@\n' \
  > "$scratch/control"
fill_template "$scratch/control" MAINTAINER="$odd <dovrik@example.org>" HOMEPAGE="https://example.org/a&b|c" \
  POLICY=4.7.2
expected="Maintainer: $odd <dovrik@example.org>
Homepage: https://example.org/a&b|c
 ($odd <dovrik@example.org>)
Standards-Version: 4.7.2"
[ "$(cat "$scratch/control")" = "$expected" ] || fail "the filled template is not as expected:
$(cat "$scratch/control")
expected:
$expected"
echo "a template filled with values holding & | \\ ' and \$: each as given"

# A build's list of what it made, in an output folder of an odd name, read back.
output="$scratch/output of $odd"
mkdir -p "$output/dist/trixie"
touch "$output/dist/trixie/mordavex_1.0-1_amd64.deb" "$output/dist/mordavex 1.0 & co.tar.gz"
record_made "$output/dist" deb-trixie-amd64 "trixie/mordavex_1.0-1_amd64.deb" "mordavex 1.0 & co.tar.gz"
said=$(MORDAVEX_OUTPUT_DIR=$output "$sources/scripts/made.sh" deb-trixie-amd64)
expected="$output/dist/trixie/mordavex_1.0-1_amd64.deb
$output/dist/mordavex 1.0 & co.tar.gz"
[ "$said" = "$expected" ] || fail "made.sh read back other names:
$said
expected:
$expected"
[ "$(MORDAVEX_OUTPUT_DIR=$output "$sources/scripts/made.sh" deb-trixie-amd64 '*.deb')" = \
  "$output/dist/trixie/mordavex_1.0-1_amd64.deb" ] || fail "made.sh with a pattern did not give the one .deb"
rm "$output/dist/trixie/mordavex_1.0-1_amd64.deb"
if MORDAVEX_OUTPUT_DIR=$output "$sources/scripts/made.sh" deb-trixie-amd64 >/dev/null 2>&1; then
  fail "made.sh named a file its build listed that is gone"
fi
echo "what a build made, listed in '$output/dist': read back as it was named; a file gone, refused"
