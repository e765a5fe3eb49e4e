#!/usr/bin/env bash
# The package's own tests (linux/debian/tests/), run by autopkgtest as
# Debian's CI runs them: the package that scripts/build-deb.sh wrote into
# DIST_DIR for the Debian release SUITE is installed, with what its tests
# need, in a clean root of that release (linux/debian-base.sh) unpacked for
# this run alone, and its tests play the installed game there.
# Usage: autopkgtest_test.sh DIST_DIR VERSION SUITE
set -euo pipefail
dist=$1 version=$2 suite=$3
skipped=77
fail() { echo "FAIL: $*"; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: autopkgtest makes and enters a root of Debian $suite: it needs root"
  exit $skipped
fi
sources=$(cd "$(dirname "$0")/../.." && pwd)
deb=$(ls "$dist"/mordavex_"$version"-*_"$(dpkg --print-architecture)".deb 2>/dev/null | tail -n1) || true
dsc=$(ls "$dist"/mordavex_"$version"-*.dsc 2>/dev/null | tail -n1) || true
[ -n "$deb" ] && [ -n "$dsc" ] || fail "no Debian package of mordavex $version in $dist: build it with scripts/build-deb.sh"
base=$("$sources/linux/debian-base.sh" "$suite")

testbed=$(mktemp -d)
cleanup() {
  if mountpoint -q "$testbed/testbed/proc"; then umount -l "$testbed/testbed/proc"; fi
  rm -rf --one-file-system "$testbed"
}
trap cleanup EXIT
mkdir "$testbed/testbed"
tar -C "$testbed/testbed" -xzf "$base"
mount -t proc proc "$testbed/testbed/proc"
# -U: the clean root has no package lists yet. -B: the tests play the package
# given, never one autopkgtest builds.
autopkgtest -U -B "$deb" "$dsc" -o "$testbed/out" -- chroot "$testbed/testbed" >"$testbed/log" 2>&1 ||
  { cat "$testbed/log"; fail "autopkgtest failed on $(basename "$deb") in Debian $suite"; }
sed -n '/@@@@ summary/,$p' "$testbed/log"
grep -q '^play  *PASS' "$testbed/out/summary" || { cat "$testbed/out/summary"; fail "the play test did not pass"; }
echo "autopkgtest: the installed game played in Debian $suite"
