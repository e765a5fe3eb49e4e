#!/usr/bin/env bash
# Readies the game of another Debian release for the end-to-end tests: builds
# it from the sources (the files git tracks, as they are in the working tree)
# in a root of that release (linux/debian-root.sh), as a player there would
# build it, into OUT/build, and links OUT/runtime to the root, whose loader
# and libraries (its SDL 1.2 among them) the tests start it with.
# Usage: release_game.sh SOURCES SUITE OUT
set -euo pipefail
sources=$1 suite=$2 out=$3
if [ "$(id -u)" -ne 0 ]; then
  echo "release_game: building in a root of Debian $suite (mmdebstrap, chroot) needs root" >&2
  exit 1
fi
"$sources/scripts/install-deps.sh" cross-deb
root=$("$sources/linux/debian-root.sh" "$suite")

mkdir -p "$out"
rm -rf "$out/build" "$out/runtime"
mkdir -p "$out/build/src"
git -C "$sources" ls-files -z | (cd "$sources" && xargs -0 cp --parents -t "$out/build/src")
# One build at a time in the root, each in its own folder mounted on /build.
exec 9>"$root.lock"
flock 9
for mount in "$root/build" "$root/proc"; do
  if mountpoint -q "$mount"; then umount -l "$mount"; fi
done
mount --bind "$out/build" "$root/build"
mount -t proc proc "$root/proc"
trap 'umount -l "$root/proc" 2>/dev/null || true; umount -l "$root/build" 2>/dev/null || true' EXIT
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
  sh -c "cmake -S /build/src -B /build/out >/dev/null && cmake --build /build/out -j $(nproc)"
ln -s "$root" "$out/runtime"
echo "the game built in $root (Debian $suite: $(grep -E '^libsdl1.2debian' "$root/.packages" | tr '\t' ' '))"
