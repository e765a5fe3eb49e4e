#!/usr/bin/env bash
# linux/in-debian-root.sh runs its command in the root it found, with the
# build's folder on /build and the root's cache on /build/home/cache, however
# the three are named (a space, a quote, &, |, and : which once split
# them): shown with a root of this machine's sh and env alone, entered as
# the script enters a Debian root once it has made it. Needs root (chroot,
# mounts).
# Usage: in_root_paths_test.sh SOURCES
set -euo pipefail
sources=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: entering a root (chroot, mounts) needs root"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
odd="Dovrik's & co | here: at last"
root="$scratch/roots of $odd/debian-trixie-amd64-0123"
cache="$scratch/cache of $odd/debian-trixie-amd64-0123.cache"
folder="$scratch/build of $odd"

# The root: sh and env, with the libraries they load, where a Debian root has them.
mkdir -p "$root/build" "$root/proc" "$cache" "$folder/home/cache" "$folder/tmp"
for program in /bin/sh /usr/bin/env; do
  for file in "$program" $(ldd "$program" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$file")"
    cp -L "$file" "$root$file"
  done
done
echo "the root's cache" > "$cache/kept"

unshare --mount --propagation private -- "$sources/linux/in-debian-root.sh" --in-own-mounts \
  "$root" "$cache" "$folder" sh -c 'read -r kept < home/cache/kept; printf "%s\n" "$PWD" "$HOME" "$@" "$kept" > said' \
  in-root "an argument & 'more' | here"
expected="/build
/build/home
an argument & 'more' | here
the root's cache"
[ -f "$folder/said" ] || fail "the command wrote nothing into the build's folder ($folder)"
[ "$(cat "$folder/said")" = "$expected" ] || fail "in the root, the command said:
$(cat "$folder/said")
expected:
$expected"
! mountpoint -q "$root/build" || fail "the root's /build is still mounted once the command ended"
echo "in a root at '$root', with its cache at '$cache': the command in /build, the build's folder, with its argument and the cache"
