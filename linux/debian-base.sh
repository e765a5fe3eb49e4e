#!/usr/bin/env bash
# Makes, once, the tarball of a clean Debian release (SUITE, such as trixie)
# for this machine's architecture, as Debian's install tests start from it:
# piuparts unpacks it to install and purge a package, autopkgtest to play the
# installed game. Made with mmdebstrap from the machine's own Debian mirror,
# whose sources it keeps, into the project's cache (scripts/cache-dir.sh
# roots); prints its path, base.tar.gz in its cache entry, which whoever
# uses it holds (cache_hold on the entry, the tarball's folder). Named after
# the release, the mirror, the packages and this script's bytes; the entries
# of other recipes go as scripts/cache-slot.sh says, never while in use.
# With --for-tests, the root also holds PACKAGES (comma-separated): what a
# package's tests need besides the package, which would otherwise be
# downloaded and installed anew for every run of them.
# Usage: debian-base.sh [--for-tests PACKAGES] SUITE [CACHE_DIR]
set -euo pipefail
usage="usage: $0 [--for-tests PACKAGES] SUITE [CACHE_DIR]"
kind=debian-base include=()
if [ "${1:-}" = --for-tests ]; then
  [ -n "${2:-}" ] || { echo "$usage" >&2; exit 2; }
  kind=debian-testbed include=("--include=$2")
  shift 2
fi
suite=${1:?$usage}
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
cache=${2:-$("$scripts/cache-dir.sh" roots)}
native=$(dpkg --print-architecture)
mirror=$("$scripts/debian-mirror.sh")
recipe=$( (cat "$0"; echo "$suite $mirror ${include[*]}") | sha256sum | cut -c1-12)
. "$scripts/cache-slot.sh"
cache_slot "$cache/$kind-$suite-$native" "$recipe" base.tar.gz
entry=$cache_prefix
mkdir -p "$entry.partial"
# Made by a root's own tools (--mode=root), so every file is root's.
mmdebstrap --mode=root --variant=minbase "${include[@]}" "$suite" "$entry.partial/base.tar.gz" "deb $mirror $suite main" >&2
mv "$entry.partial" "$entry"
touch "$entry/.complete"
echo "$entry/base.tar.gz"
