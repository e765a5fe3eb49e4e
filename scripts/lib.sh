# shellcheck shell=bash
# Sourced by the build scripts for the steps they share: copying the sources,
# entering a Debian root, filling a template, saying what a build made, and
# opening and closing an SDL build's cache entry. Sets `scripts`, this folder.
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Copies the files of the sources at SOURCES into DEST: what git tracks, as
# they are in the working tree; every file, in a tree that is not a clone
# (such as the sources' tarball), but for dist/ and the build trees.
copy_sources() {  # SOURCES DEST
  local sources=$1 dest=$2
  if git -C "$sources" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$sources" ls-files -z | (cd "$sources" && xargs -0r cp --parents -t "$dest")
  else
    (cd "$sources" && find . -path ./dist -prune -o -path './build*' -prune -o -type f -print0 |
      xargs -0r cp --parents -t "$dest")
  fi
}

# Mounts FOLDER on ROOT's /build and a proc on its /proc: a command run there
# (root_command) sees the build's folder and nothing else of this machine.
mount_root() {  # ROOT FOLDER
  mount --bind "$2" "$1/build"
  mount -t proc proc "$1/proc"
}

# Sets the array in_root to the command that runs what follows it in ROOT,
# starting in DIR there, with an environment of its own: the usual PATH,
# /build/home and /build/tmp, a UTF-8 locale, apt without questions, and the
# release's SOURCE_DATE_EPOCH when one is set.
root_command() {  # ROOT DIR
  in_root=(chroot "$1" env -i --chdir="$2" PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/build/home TMPDIR=/build/tmp
           LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive)
  [ -z "${SOURCE_DATE_EPOCH:-}" ] || in_root+=(SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH")
}

# Replaces each @NAME@ in FILE with VALUE, taken as it is: no character in a
# value (&, |, \, a quote) means anything to the replacing.
fill_template() {  # FILE NAME=VALUE...
  local file=$1 text pair
  shift
  text=$(cat "$file"; echo .)
  text=${text%.}
  for pair in "$@"; do
    text=${text//"@${pair%%=*}@"/"${pair#*=}"}
  done
  printf '%s' "$text" > "$file"
}

# Writes DIST/NAME.made, the list of what a build wrote into DIST, one path
# relative to DIST a line: the release and the tests read the downloads'
# names there and nowhere else.
record_made() {  # DIST NAME PATH...
  local dist=$1 name=$2
  shift 2
  printf '%s\n' "$@" > "$dist/$name.made"
}

# The files DIST/NAME.made lists, one a line, each checked to be there.
made_files() {  # DIST NAME
  local list="$1/$2.made" file
  [ -f "$list" ] || { echo "made_files: no $list: its build has not run" >&2; return 1; }
  while IFS= read -r file; do
    [ -e "$1/$file" ] || { echo "made_files: $list names $file, which is not there" >&2; return 1; }
    printf '%s\n' "$file"
  done < "$list"
}

# Opens the cache entry of an SDL 1.2 built for TARGET (a triplet) with
# COMPILER (its version), from scripts/sdl-source.sh with the patches named
# in SDL_LEFT_OUT left out: named after what goes into it (the calling
# script's bytes and FILES', sdl-source.sh's, these functions' and the
# compiler's), so that a changed recipe or compiler builds anew
# (scripts/cache-slot.sh says when the old ones go). Ends the script,
# printing the entry, when it was built before; else sets prefix (the
# entry), work (a scratch folder, removed at exit), src (the source
# unpacked) and sdl_version (the Debian package's).
sdl_build_open() {  # CACHE TARGET COMPILER [FILE...]
  local cache=$1 target=$2 compiler=$3 recipe
  shift 3
  recipe=$( (cat "$0" "$scripts/sdl-source.sh" "$@"; declare -f sdl_build_open sdl_build_close
             echo "$compiler ${SDL_LEFT_OUT:-}") | sha256sum | cut -c1-12)
  . "$scripts/cache-slot.sh"
  cache_slot "$cache/sdl-1.2.15-$target" "$recipe"
  prefix=$cache_prefix
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # shellcheck disable=SC2086  # the patches' names, one word each
  "$scripts/sdl-source.sh" "$work" ${SDL_LEFT_OUT:-}
  src="$work/source"
  sdl_version=$(sed -n 's/^Version: //p' "$work"/libsdl1.2_*.dsc)
}

# Marks the entry made and prints it.
sdl_build_close() {
  touch "$prefix/.complete"
  echo "$prefix"
}
