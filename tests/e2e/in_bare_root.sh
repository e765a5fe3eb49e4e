#!/bin/sh
# Plays GAME in ROOT, a bare root of a Debian release (linux/debian-root.sh
# --bare), as a program of that system: chrooted, so that nothing of this
# machine's (no library, no loader cache) can stand in for what the root
# lacks. The game's folder is seen there as /build/game, the folder this
# starts in (the test's, with its pictures) as /build/play, where the game
# starts; X's sockets as they are here. The mounts are the process's own,
# on a scratch /build and /tmp over the root's, which stays as it was
# made, and go when it ends. The game keeps this process: signals and its
# exit status are its own.
# Usage: in_bare_root.sh ROOT GAME [ARGUMENT...]
set -eu
root=$1 game=$2
shift 2
if [ -z "${MORDAVEX_IN_OWN_MOUNTS:-}" ]; then
  MORDAVEX_IN_OWN_MOUNTS=1 exec unshare --mount --propagation private -- "$0" "$root" "$game" "$@"
fi
unset MORDAVEX_IN_OWN_MOUNTS
mount -t tmpfs scratch "$root/build"
mount -t tmpfs scratch "$root/tmp"
# The loader finds the game's folder ($ORIGIN) through /proc, as on any system.
mount -t proc proc "$root/proc"
mkdir "$root/build/game" "$root/build/play" "$root/tmp/.X11-unix"
mount --bind "$(dirname "$game")" "$root/build/game"
mount --bind "$(pwd)" "$root/build/play"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
exec chroot "$root" /bin/sh -c 'cd /build/play && exec "$0" "$@"' "/build/game/$(basename "$game")" "$@"
