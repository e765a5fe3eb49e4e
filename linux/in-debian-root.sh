#!/usr/bin/env bash
# Runs a command in the root of a Debian release (linux/debian-root.sh) with
# FOLDER mounted on its /build, where the command starts, and its home: the
# root itself stays as it was made. Nothing may be installed in it
# (MORDAVEX_INSTALL=no), so the build scripts there use what it holds.
# Their caches (SDL for Windows, built with that release's mingw-w64) live
# beside the root, named after it, and outlast the command.
# A release's SOURCE_DATE_EPOCH goes in with the command. With --download,
# the root is the one the Linux downloads are built in
# (linux/debian-root.sh --download).
# Usage: in-debian-root.sh [--download] SUITE FOLDER COMMAND...
set -euo pipefail
usage="usage: $0 [--download] SUITE FOLDER COMMAND..."
purpose=()
if [ "${1:-}" = --download ]; then purpose=(--download); shift; fi
suite=${1:?$usage}
folder=$(cd "${2:?$usage}" && pwd)
shift 2
if [ "$(id -u)" -ne 0 ]; then
  echo "in-debian-root: entering a root of Debian $suite (mmdebstrap, chroot) needs root" >&2
  exit 1
fi

if [ -z "${MORDAVEX_ROOT_MOUNTS_OWN:-}" ]; then
  "$(dirname "$0")/../scripts/install-deps.sh" cross-deb >&2
  root=$("$(dirname "$0")/debian-root.sh" "${purpose[@]}" "$suite")
  # In use until the command ends: the cache keeps it so.
  . "$(dirname "$0")/../scripts/cache-slot.sh"
  cache_hold "$root"
  cache="$("$(dirname "$0")/../scripts/cache-dir.sh")/$(basename "$root").cache"
  mkdir -p "$cache" "$folder/home/cache" "$folder/tmp"
  # The command's mounts are its own and go when it ends: commands in the
  # same root run side by side, each with its own /build, and a killed one
  # leaves nothing mounted.
  MORDAVEX_ROOT_MOUNTS_OWN="$root:$cache" exec unshare --mount --propagation private -- "$0" "${purpose[@]}" "$suite" \
    "$folder" "$@"
fi
root=${MORDAVEX_ROOT_MOUNTS_OWN%:*} cache=${MORDAVEX_ROOT_MOUNTS_OWN##*:}
mount --bind "$folder" "$root/build"
mount --bind "$cache" "$root/build/home/cache"
mount -t proc proc "$root/proc"
in_root=(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/build/home TMPDIR=/build/tmp LC_ALL=C.UTF-8
         MORDAVEX_INSTALL=no MORDAVEX_CACHE_DIR=/build/home/cache DEBIAN_FRONTEND=noninteractive)
[ -z "${SOURCE_DATE_EPOCH:-}" ] || in_root+=(SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH")
# The certificates this machine's Node.js trusts besides its own, so that
# npm there reaches the registry as npm here does (through whatever the
# machine's network puts in between).
if [ -f "${NODE_EXTRA_CA_CERTS:-}" ]; then
  cp "$NODE_EXTRA_CA_CERTS" "$folder/home/extra-ca-certificates.crt"
  in_root+=(NODE_EXTRA_CA_CERTS=/build/home/extra-ca-certificates.crt)
fi
"${in_root[@]}" sh -c 'cd /build && exec "$@"' in-root "$@"
