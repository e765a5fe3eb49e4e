#!/usr/bin/env bash
# Debian's install test of the package that scripts/build-deb.sh wrote into
# DIST_DIR for the Debian release SUITE: piuparts installs it in a clean root
# of that release (linux/debian-base.sh), with its dependencies from the
# machine's mirror, removes and purges it, and fails on anything left
# behind or broken on the way.
# Usage: piuparts_test.sh DIST_DIR VERSION SUITE
set -euo pipefail
dist=$1 version=$2 suite=$3
skipped=77
fail() { echo "FAIL: $*"; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: piuparts makes and enters a root of Debian $suite: it needs root"
  exit $skipped
fi
sources=$(cd "$(dirname "$0")/../.." && pwd)
deb=$(ls "$dist"/mordavex_"$version"-*_"$(dpkg --print-architecture)".deb 2>/dev/null | tail -n1) || true
[ -n "$deb" ] || fail "no Debian package of mordavex $version in $dist: build it with scripts/build-deb.sh"
base=$("$sources/linux/debian-base.sh" "$suite")
mirror=$("$sources/scripts/debian-mirror.sh")
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Debian 13's debconf keeps a folder of its own in /var/cache/debconf, which
# Debian 12's piuparts does not know yet: it is not the package's.
ignore=(--ignore=/var/cache/debconf/tmp.ci/)
piuparts --no-upgrade-test -d "$suite" -m "$mirror" -b "$base" "${ignore[@]}" "$deb" >"$log" 2>&1 ||
  { cat "$log"; fail "piuparts failed on $(basename "$deb") in Debian $suite"; }
grep -E 'INFO: (PASS|Installation of|Removing|Purging)' "$log" || true
echo "piuparts: $(basename "$deb") installs, removes and purges cleanly in Debian $suite"
