#!/usr/bin/env bash
# The cache never removes what is in use (scripts/cache-slot.sh): two clones
# on different recipes make their entries of one kind side by side, and
# neither removes the other's while it is held or lately used; entries long
# unused go, the oldest first, and a killed maker's leftovers are made anew.
# Each maker here is a script like linux/debian-root.sh, run in a scratch
# cache; "making" an entry writes one file into it.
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
