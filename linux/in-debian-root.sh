#!/usr/bin/env bash
# Runs a command in the root of a Debian release (linux/debian-root.sh) with
# FOLDER mounted on its /build, where the command starts, and its home and
# caches: the root itself stays as it was made. Nothing may be installed in
# it (MORDAVEX_INSTALL=no), so the build scripts there use what it holds.
# A release's SOURCE_DATE_EPOCH goes in with the command.
# Usage: in-debian-root.sh SUITE FOLDER COMMAND...
set -euo pipefail
suite=${1:?"usage: $0 SUITE FOLDER COMMAND..."}
folder=$(cd "${2:?"usage: $0 SUITE FOLDER COMMAND..."}" && pwd)
shift 2
if [ "$(id -u)" -ne 0 ]; then
  echo "in-debian-root: entering a root of Debian $suite (mmdebstrap, chroot) needs root" >&2
  exit 1
fi
"$(dirname "$0")/../scripts/install-deps.sh" cross-deb >&2
root=$("$(dirname "$0")/debian-root.sh" "$suite")

# One command at a time in the root.
exec 9>"$root.lock"
flock 9
# One that was killed may have left its mounts.
for mount in "$root/build" "$root/proc"; do
  if mountpoint -q "$mount"; then umount -l "$mount"; fi
done
mount --bind "$folder" "$root/build"
mount -t proc proc "$root/proc"
trap 'umount -l "$root/proc" 2>/dev/null || true; umount -l "$root/build" 2>/dev/null || true' EXIT
mkdir -p "$folder/home" "$folder/tmp"
in_root=(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/build/home TMPDIR=/build/tmp LC_ALL=C.UTF-8
         MORDAVEX_INSTALL=no MORDAVEX_CACHE_DIR=/build/home/cache DEBIAN_FRONTEND=noninteractive)
[ -z "${SOURCE_DATE_EPOCH:-}" ] || in_root+=(SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH")
"${in_root[@]}" sh -c 'cd /build && exec "$@"' in-root "$@"
