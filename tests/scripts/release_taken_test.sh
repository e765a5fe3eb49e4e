#!/usr/bin/env bash
# A platform's fixture plays the release only while the release is of the
# tree as it is (tests/release/take_or_build.sh): the release's commit, and
# no change since. Otherwise it builds, and the release there is no longer
# whole. Each case runs the fixture with a stand-in build command that notes
# it ran, in a scratch clone of one commit.
# Usage: release_taken_test.sh SOURCES
set -euo pipefail
sources=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

tree="$scratch/tree" output="$scratch/output"
git init -q "$tree"
echo one > "$tree/file"
git -C "$tree" add file
git -C "$tree" -c user.name=test -c user.email=test@example.invalid commit -qm one
first=$(git -C "$tree" rev-parse HEAD)
mkdir -p "$output"
# Runs the fixture; prints "built" or "taken".
fixture() {
  rm -f "$scratch/built"
  MORDAVEX_OUTPUT_DIR=$output "$sources/tests/release/take_or_build.sh" "$tree" touch "$scratch/built" >/dev/null
  if [ -e "$scratch/built" ]; then echo built; else echo taken; fi
}

# CASE | the release's commit noted | change to the tree | expected | release still noted
while IFS='|' read -r name noted change expected kept; do
  git -C "$tree" checkout -q -- . && git -C "$tree" clean -qfd
  rm -f "$output/release.commit"
  case "$noted" in
    this) echo "$first" > "$output/release.commit" ;;
    other) echo 0123456789abcdef0123456789abcdef01234567 > "$output/release.commit" ;;
  esac
  case "$change" in
    edited) echo two > "$tree/file" ;;
    added) echo new > "$tree/new-file" ;;
  esac
  got=$(fixture)
  [ "$got" = "$expected" ] || fail "$name: the fixture's build was $got, not $expected"
  if [ "$kept" = yes ]; then
    [ -f "$output/release.commit" ] || fail "$name: the release's note went, though nothing was built"
  else
    [ ! -f "$output/release.commit" ] || fail "$name: a build wrote over the release, which is still noted as whole"
  fi
  echo "$name: $got"
done <<'CASES'
the release of this very tree|this|none|taken|yes
no release built|none|none|built|no
the release of another commit|other|none|built|no
this commit's release, a file edited since|this|edited|built|no
this commit's release, a file added since|this|added|built|no
CASES
