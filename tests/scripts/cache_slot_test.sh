#!/usr/bin/env bash
# The cache never removes what is in use (scripts/cache-slot.sh): two clones
# on different recipes make their entries of one kind side by side, and
# neither removes the other's while it is held or lately used; entries long
# unused go, the oldest first, and a killed maker's leftovers are made anew.
# A second cache takes another's entry only where that one is proven
# (ENTRY.proven, as tests/release/reproducible.sh writes it).
# Each maker here is a script like linux/debian-root.sh, run in a scratch
# cache; "making" an entry writes one file into it. Then the base tarballs
# (linux/debian-base.sh itself, of two clones on different recipes, with
# an mmdebstrap that writes a tarball of one file) follow the same rules.
# Usage: cache_slot_test.sh SOURCES
set -euo pipefail
sources=$1
scratch=$(mktemp -d)
holders=()
trap 'for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cache="$scratch/cache"
kind="$cache/root-of-some-release"
# A maker of RECIPE's entry, as the cache's scripts are: prints its path.
cat > "$scratch/make.sh" <<'MAKER'
#!/usr/bin/env bash
set -euo pipefail
. "$1"
cache_slot "$2" "$3"
mkdir -p "$cache_prefix"
echo "made by recipe $3" > "$cache_prefix/contents"
touch "$cache_prefix/.complete"
echo "$cache_prefix"
MAKER
chmod +x "$scratch/make.sh"
make_entry() { "$scratch/make.sh" "$sources/scripts/cache-slot.sh" "$kind" "$1"; }
# Holds an entry as a build inside it does, until killed.
hold() {
  bash -c '. "$1"; cache_hold "$2"; echo held; exec sleep 600' hold "$sources/scripts/cache-slot.sh" "$1" \
    > "$scratch/held" &
  holders+=($!)
  for _ in $(seq 100); do [ -s "$scratch/held" ] && return 0; sleep 0.1; done
  fail "no hold on $1"
}
# Marks an entry last used DAYS ago.
used_days_ago() { touch -d "-$2 days" "$1.used"; }

# Two clones' recipes, one after the other and then at once: both stay.
main=$(make_entry main-recipe)
branch=$(make_entry branch-recipe)
[ -f "$main/contents" ] || fail "the branch's entry removed main's, used a moment ago"
make_entry main-recipe > "$scratch/main-again" &
make_entry branch-recipe > "$scratch/branch-again" &
wait
[ "$(cat "$scratch/main-again")" = "$main" ] && [ "$(cat "$scratch/branch-again")" = "$branch" ] ||
  fail "made at once, the two clones did not each find their own entry"
[ -f "$main/contents" ] && [ -f "$branch/contents" ] || fail "made at once, one clone's entry removed the other's"
echo "two recipes side by side, one after the other and at once: both kept"

# Held by a running build, it stays however long ago it was last used.
used_days_ago "$main" 30
hold "$main"
make_entry third-recipe >/dev/null
[ -f "$main/contents" ] || fail "an entry held by a running build was removed"
echo "held by a running build, unused for 30 days: kept"
kill "${holders[@]}"
wait "${holders[@]}" 2>/dev/null || true
holders=()

# Unused for a week and held by nobody, it goes.
make_entry fourth-recipe >/dev/null
[ ! -e "$main" ] || fail "an entry unused for 30 days and held by nobody was kept"
echo "unused for 30 days, held by nobody: removed"

# Of the entries used lately but not within a day, two other recipes are
# kept, the most lately used.
rm -rf "$cache"
for recipe in a b c d; do make_entry "$recipe" >/dev/null; done
used_days_ago "$kind-a" 4
used_days_ago "$kind-b" 3
used_days_ago "$kind-c" 2
make_entry e >/dev/null
# d was used within the day: it counts among the two, and c is the other.
[ -d "$kind-d" ] && [ -d "$kind-c" ] || fail "the two most lately used other recipes were not kept: $(ls "$cache")"
[ ! -e "$kind-a" ] && [ ! -e "$kind-b" ] || fail "more than two other recipes were kept: $(ls "$cache")"
echo "beyond two other recipes, the least lately used went: $(cd "$cache" && ls -d "$(basename "$kind")"-? | tr '\n' ' ')"

# A maker killed halfway left its entry unfinished: the next makes it anew.
mkdir -p "$kind-f"
echo "half made" > "$kind-f/contents"
made=$(make_entry f)
[ "$(cat "$made/contents")" = "made by recipe f" ] || fail "a killed maker's leftovers were taken as made"
echo "a killed maker's leftovers: made anew"

# A second cache, as the release's second build has, makes its own entries
# afresh, but takes the other cache's where that one is proven, complete
# and of the same recipe; a proven entry goes as any other, proof and all.
rm -rf "$cache"
second="$scratch/second cache"
proven=$(make_entry g)
touch "$proven.proven"
make_second() { MORDAVEX_PROVEN_CACHE_DIR=$cache "$scratch/make.sh" "$sources/scripts/cache-slot.sh" "$second/$(basename "$kind")" "$1"; }
[ "$(make_second g)" = "$proven" ] || fail "a proven entry of the same recipe was made again"
[ ! -e "$second/$(basename "$kind")-g" ] || fail "taking a proven entry made one in the second cache too"
unproven=$(make_entry h)
[ "$(make_second h)" = "$second/$(basename "$kind")-h" ] || fail "an entry never proven was taken, not made afresh"
touch "$unproven.proven"
rm "$unproven/.complete"
[ "$(make_second i)" = "$second/$(basename "$kind")-i" ] || fail "a recipe the first cache lacks was not made"
rm -rf "$second"
[ "$(make_second h)" = "$second/$(basename "$kind")-h" ] || fail "a proven entry left incomplete was taken"
used_days_ago "$proven" 30
make_entry j >/dev/null
[ ! -e "$proven" ] && [ ! -e "$proven.proven" ] || fail "an entry unused for 30 days was kept, or its proof left behind"
echo "a second cache: takes a proven entry, makes an unproven or incomplete one afresh; proof goes with its entry"

# The base tarballs: linux/debian-base.sh of two clones whose copies of it
# differ, so their recipes do; mmdebstrap writes a tarball of one file.
mkdir -p "$scratch/bin"
cat > "$scratch/bin/mmdebstrap" <<'MMDEBSTRAP'
#!/bin/sh
# A stand-in for mmdebstrap: the tarball named last but one, of one file.
eval "out=\${$(($# - 1))}"
echo "a clean Debian" > "$(dirname "$out")/release-file"
tar -C "$(dirname "$out")" -czf "$out" release-file
MMDEBSTRAP
chmod +x "$scratch/bin/mmdebstrap"
for clone in main branch; do
  mkdir -p "$scratch/$clone/linux" "$scratch/$clone/scripts"
  cp "$sources/linux/debian-base.sh" "$scratch/$clone/linux/"
  cp "$sources"/scripts/{cache-dir.sh,cache-slot.sh,debian-mirror.sh} "$scratch/$clone/scripts/"
done
echo "# the branch's change" >> "$scratch/branch/linux/debian-base.sh"
base_cache="$scratch/base cache & 'roots' | here"
base() { PATH="$scratch/bin:$PATH" "$scratch/$1/linux/debian-base.sh" trixie "$base_cache"; }
main_base=$(base main)
branch_base=$(base branch)
[ "$main_base" != "$branch_base" ] || fail "two recipes of the base tarball gave one path: $main_base"
[ -f "$main_base" ] && [ -f "$branch_base" ] ||
  fail "the branch's base tarball removed main's, used a moment ago: $(ls "$base_cache")"
[ "$(base main)" = "$main_base" ] || fail "main's base tarball was made again, not found"
echo "base tarballs of two recipes, one after the other: both kept, each found again"
used_days_ago "$(dirname "$main_base")" 30
hold "$(dirname "$main_base")"
base branch >/dev/null
echo "# a third recipe" >> "$scratch/branch/linux/debian-base.sh"
base branch >/dev/null
[ -f "$main_base" ] || fail "a base tarball held by a running test, unused for 30 days, was removed"
echo "a base tarball held by a running test, unused for 30 days: kept"
kill "${holders[@]}"
wait "${holders[@]}" 2>/dev/null || true
holders=()
echo "# a fourth recipe" >> "$scratch/branch/linux/debian-base.sh"
base branch >/dev/null
[ ! -e "$main_base" ] || fail "a base tarball unused for 30 days and held by nobody was kept"
echo "a base tarball unused for 30 days, held by nobody: removed"
