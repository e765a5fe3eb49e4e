# Sourced by the scripts that build something once into the project's cache
# (SDL for Windows, SDL for the page). `cache_slot KIND RECIPE` sets
# cache_prefix to KIND-RECIPE. When that was made before, it prints it and
# ends the script. Otherwise it waits for any other maker of KIND, looks
# again, and removes KIND's older builds; the script then makes it, and
# touches $cache_prefix/.complete once it has.
cache_slot() {
  local kind=$1 recipe=$2 old
  cache_prefix="$kind-$recipe"
  if [ -f "$cache_prefix/.complete" ]; then echo "$cache_prefix"; exit 0; fi
  mkdir -p "$(dirname "$kind")"
  exec 9>"$kind.making"
  flock 9
  if [ -f "$cache_prefix/.complete" ]; then echo "$cache_prefix"; exit 0; fi
  for old in "$kind-"*; do
    if [ -d "$old" ]; then rm -rf "$old"; fi
  done
}
