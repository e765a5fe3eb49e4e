#!/usr/bin/env bash
# Makes, once, the tarball of a clean Debian release (SUITE, such as trixie)
# for this machine's architecture, as Debian's install tests start from it:
# piuparts unpacks it to install and purge a package, autopkgtest to play the
# installed game. Made with mmdebstrap from the machine's own Debian mirror,
# whose sources it keeps, into the project's cache (scripts/cache-dir.sh
# roots); prints its path, base.tar.gz in its cache entry, which whoever
# uses it holds (cache_hold on the entry, the tarball's folder). Named after
# the release, the mirror and this script's bytes; the entries of other
# recipes go as scripts/cache-slot.sh says, never while in use.
# Usage: debian-base.sh SUITE [CACHE_DIR]
set -euo pipefail
suite=${1:?"usage: $0 SUITE [CACHE_DIR]"}
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
cache=${2:-$("$scripts/cache-dir.sh" roots)}
native=$(dpkg --print-architecture)
mirror=$("$scripts/debian-mirror.sh")
recipe=$( (cat "$0"; echo "$suite $mirror") | sha256sum | cut -c1-12)
. "$scripts/cache-slot.sh"
cache_slot "$cache/debian-base-$suite-$native" "$recipe" base.tar.gz
entry=$cache_prefix
mkdir -p "$entry.partial"
# Made by a root's own tools (--mode=root), so every file is root's.
mmdebstrap --mode=root --variant=minbase "$suite" "$entry.partial/base.tar.gz" "deb $mirror $suite main" >&2
mv "$entry.partial" "$entry"
touch "$entry/.complete"
echo "$entry/base.tar.gz"
