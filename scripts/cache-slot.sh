# Sourced by the scripts that make something once into the project's cache
# (the Debian roots, SDL for Windows, SDL for the page). `cache_slot KIND
# RECIPE` sets cache_prefix to KIND-RECIPE. When that was made before, it
# prints it and ends the script. Otherwise it waits for any other maker of
# KIND, looks again, and removes KIND's older entries, and whatever lies
# beside them; the script then makes it, and touches
# $cache_prefix/.complete once it has.
cache_slot() {
  local kind=$1 recipe=$2 old mount
  cache_prefix="$kind-$recipe"
  if [ -f "$cache_prefix/.complete" ]; then echo "$cache_prefix"; exit 0; fi
  mkdir -p "$(dirname "$kind")"
  exec 9>"$kind.making"
  flock 9
  if [ -f "$cache_prefix/.complete" ]; then echo "$cache_prefix"; exit 0; fi
  for old in "$kind-"*; do
    [ -d "$old" ] || continue
    # A root whose build was killed may have left its mounts: never remove through them.
    for mount in "$old/build" "$old/proc"; do
      if mountpoint -q "$mount"; then umount -l "$mount"; fi
    done
    rm -rf --one-file-system "$old"
  done
}
