# Sourced by the scripts that make something once into the project's cache
# (the Debian roots and base tarballs, the SDLs the project builds).
# `cache_slot KIND RECIPE [FILE]` sets cache_prefix to KIND-RECIPE and marks
# it used. When that was made before, it prints it (or FILE in it) and ends
# the script. Otherwise it waits for any other
# maker of KIND, looks again, clears what a killed maker of this recipe left,
# and sweeps KIND's entries of other recipes; the script then makes it, and
# touches $cache_prefix/.complete once it has.
#
# A build that proves a release reproducible makes its entries afresh in a
# cache of its own, but for those proven already: when
# MORDAVEX_PROVEN_CACHE_DIR holds this very entry (the same KIND's name and
# RECIPE) with ENTRY.proven beside it, that entry is the one printed.
# tests/release/reproducible.sh writes ENTRY.proven once a release built
# with the entry and one built with an entry made afresh from the same
# recipe gave the same bytes.
#
# Clones on different recipes (a branch and main on one machine) share the
# cache, so an entry of another recipe is never removed while it may be in
# use: while anyone holds its lock (ENTRY.lock, held shared by whatever
# runs in it, see cache_hold), or within a day of its last use (ENTRY.used),
# longer than any build or test run. Past that, it goes once it has gone
# unused for a week, or once more than two other recipes of its kind are
# kept (the oldest used first): a kind's entries are much alike in size.
cache_unused_hours=24
cache_unused_days_kept=7
cache_other_recipes_kept=2
seconds_an_hour=3600
seconds_a_day=86400

# Holds ENTRY's lock, shared, on file descriptor 8 until the calling
# process and whatever it execs end: nothing sweeps an entry held so.
cache_hold() {
  exec 8>>"$1.lock"
  flock -s 8
}

# Removes ENTRY and what lies beside it, unless someone holds its lock.
cache_remove() {
  local entry=$1 mount
  (
    flock -n -x 7 || exit 0
    # A root whose build was killed may have left its mounts: never remove through them.
    for mount in "$entry/build/home/cache" "$entry/build" "$entry/proc"; do
      if mountpoint -q "$mount" 2>/dev/null; then umount -l "$mount"; fi
    done
    echo "cache: removing $entry, unused since $(date -r "$entry.used" '+%F %T' 2>/dev/null || echo 'before anyone noted it')" >&2
    rm -rf --one-file-system "$entry" "$entry.partial" "$entry.cache" "$entry.used" "$entry.proven"
  ) 7>>"$entry.lock"
}

# KIND's entries other than KEEP, by their last use, newest first.
cache_others_by_use() {
  local kind=$1 keep=$2 entry
  for entry in "$kind-"*; do
    case "$entry" in *.lock | *.used | *.cache | *.partial | *.making | *.proven) continue ;; esac
    [ -e "$entry" ] && [ "$entry" != "$keep" ] || continue
    [ -e "$entry.used" ] || touch -r "$entry" "$entry.used"
    printf '%s\t%s\n' "$(stat -c %Y "$entry.used")" "$entry"
  done | sort -rn | cut -f2-
}

cache_sweep() {
  local kind=$1 keep=$2 entry kept=0 now age
  now=$(date +%s)
  while IFS= read -r entry; do
    age=$((now - $(stat -c %Y "$entry.used")))
    if [ "$age" -lt $((cache_unused_hours * seconds_an_hour)) ]; then
      kept=$((kept + 1))
      continue
    fi
    if [ "$age" -ge $((cache_unused_days_kept * seconds_a_day)) ] || [ "$kept" -ge "$cache_other_recipes_kept" ]; then
      cache_remove "$entry"
    else
      kept=$((kept + 1))
    fi
  done < <(cache_others_by_use "$kind" "$keep")
}

cache_slot() {
  local kind=$1 recipe=$2 shown
  cache_prefix="$kind-$recipe"
  shown="$cache_prefix${3:+/$3}"
  if [ -f "$cache_prefix/.complete" ]; then touch "$cache_prefix.used"; echo "$shown"; exit 0; fi
  local proven="${MORDAVEX_PROVEN_CACHE_DIR:-}/${cache_prefix##*/}"
  if [ -n "${MORDAVEX_PROVEN_CACHE_DIR:-}" ] && [ -f "$proven.proven" ] && [ -f "$proven/.complete" ]; then
    touch "$proven.used"
    echo "$proven${3:+/$3}"
    exit 0
  fi
  mkdir -p "$(dirname "$kind")"
  exec 9>"$kind.making"
  flock 9
  if [ -f "$cache_prefix/.complete" ]; then touch "$cache_prefix.used"; echo "$shown"; exit 0; fi
  touch "$cache_prefix.used"
  cache_sweep "$kind" "$cache_prefix"
  # What a killed maker of this same recipe left: ours to make again.
  local mount
  for mount in "$cache_prefix/build" "$cache_prefix/proc" "$cache_prefix.partial/build" "$cache_prefix.partial/proc"; do
    if mountpoint -q "$mount" 2>/dev/null; then umount -l "$mount"; fi
  done
  rm -rf --one-file-system "$cache_prefix" "$cache_prefix.partial"
}
