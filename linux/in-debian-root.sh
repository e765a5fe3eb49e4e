#!/usr/bin/env bash
# Runs a command in the root of a Debian release (linux/debian-root.sh) with
# FOLDER mounted on its /build, where the command starts, and its home: the
# root itself stays as it was made. Nothing may be installed in it
# (MORDAVEX_INSTALL=no), so the build scripts there use what it holds.
# Their caches (SDL for Windows, built with that release's mingw-w64) live
# beside the root, named after it, and outlast the command.
# A release's SOURCE_DATE_EPOCH goes in with the command. With --download,
# the root is the one the Linux downloads are built in
# (linux/debian-root.sh --download); with --arch ARCH, the one that
# cross-builds ARCH's packages (linux/debian-root.sh SUITE ARCH).
# Usage: in-debian-root.sh [--download | --arch ARCH] SUITE FOLDER COMMAND...
set -euo pipefail
usage="usage: $0 [--download | --arch ARCH] SUITE FOLDER COMMAND..."
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/lib.sh"

# In a mount namespace of its own (see below): ROOT and CACHE as the first
# stage found them, each a word of its own whatever it holds.
if [ "${1:-}" = --in-own-mounts ]; then
  root=$2 cache=$3 folder=$4
  shift 4
  mount_root "$root" "$folder"
  mount --bind "$cache" "$root/build/home/cache"
  root_command "$root" /build
  in_root+=(MORDAVEX_INSTALL=no MORDAVEX_CACHE_DIR=/build/home/cache)
  # The certificates this machine's Node.js trusts besides its own, so that
  # npm there reaches the registry as npm here does (through whatever the
  # machine's network puts in between).
  if [ -f "${NODE_EXTRA_CA_CERTS:-}" ]; then
    cp "$NODE_EXTRA_CA_CERTS" "$folder/home/extra-ca-certificates.crt"
    in_root+=(NODE_EXTRA_CA_CERTS=/build/home/extra-ca-certificates.crt)
  fi
  exec "${in_root[@]}" "$@"
fi

purpose=() cross=()
case "${1:-}" in
  --download) purpose=(--download); shift ;;
  --arch) cross=("${2:?$usage}"); shift 2 ;;
esac
suite=${1:?$usage}
folder=$(cd "${2:?$usage}" && pwd)
shift 2
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then
  echo "in-debian-root: entering a root of Debian $suite (mmdebstrap, chroot) needs root" >&2
  exit 1
fi
"$scripts/install-deps.sh" cross-deb >&2
root=$("$here/debian-root.sh" "${purpose[@]}" "$suite" "${cross[@]}")
# In use until the command ends: the cache keeps it so.
. "$scripts/cache-slot.sh"
cache_hold "$root"
# Its caches (apt's, ccache's) lie beside it, and go with it.
cache="$root.cache"
mkdir -p "$cache" "$folder/home/cache" "$folder/tmp"
# The command's mounts are its own and go when it ends: commands in the
# same root run side by side, each with its own /build, and a killed one
# leaves nothing mounted.
exec unshare --mount --propagation private -- "$0" --in-own-mounts "$root" "$cache" "$folder" "$@"
