#!/usr/bin/env bash
# Debian's own install tests of the package that scripts/build-deb.sh wrote
# into DIST_DIR for the Debian release SUITE (as its list there,
# deb-SUITE-ARCH.made, names it), each in a clean root of that
# release (linux/debian-base.sh), with the package's dependencies from the
# machine's mirror:
#   piuparts     installs it, removes and purges it, and fails on anything
#                left behind or broken on the way;
#   autopkgtest  runs the package's own tests (linux/debian/tests/) as
#                Debian's CI runs them, in a copy of the root unpacked for
#                this run alone: they play the installed game there. Its
#                root already holds what the tests need besides the
#                package (their Depends, and dpkg-dev to unpack the
#                source); the package and its own dependencies are
#                installed in it as ever.
# Usage: debian_install_test.sh piuparts|autopkgtest DIST_DIR SUITE
set -euo pipefail
tool=$1 dist=$2 suite=$3
skipped=77
fail() { echo "FAIL: $*"; exit 1; }
case "$tool" in
  piuparts | autopkgtest) ;;
  *) echo "usage: $0 piuparts|autopkgtest DIST_DIR SUITE" >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: $tool makes and enters a root of Debian $suite: it needs root"
  exit $skipped
fi
sources=$(cd "$(dirname "$0")/../.." && pwd)
. "$sources/scripts/lib.sh"
native=$("$sources/scripts/platforms.sh" native-arch)
made=$(made_files "$dist" "deb-$suite-$native") ||
  fail "no Debian package for Debian $suite in $dist: build it with scripts/build-deb.sh"
# Another release's are in its own folder.
deb="$dist/$(grep -xE "([^/]*/)?mordavex_.*_$native\.deb" <<< "$made")"
dsc="$dist/$(grep -xE '([^/]*/)?mordavex_.*\.dsc' <<< "$made")"
if [ "$tool" = piuparts ]; then
  base=$("$sources/linux/debian-base.sh" "$suite")
else
  # The tests' Depends (with their continuation lines) but the package
  # itself, each by its first alternative's name, without versions.
  needs=$(awk '/^Depends:/ { sub(/^Depends:/, ""); print; more = 1; next }
               more && /^[ \t]/ { print; next } { more = 0 }' "$sources/linux/debian/tests/control" |
    tr ',' '\n' | sed -E 's/^[[:space:]]*//; s/[[:space:](|].*//' | { grep -vxE '(mordavex|@|)' || true; } |
    paste -sd, -)
  for name in ${needs//,/ }; do
    [[ $name =~ ^[a-z0-9][a-z0-9+.-]+$ ]] || {
      echo "debian_install_test: no package name to install for the tests' Depends: $name" >&2
      exit 1
    }
  done
  base=$("$sources/linux/debian-base.sh" --for-tests "dpkg-dev${needs:+,$needs}" "$suite")
fi
# In use until this test ends: the cache keeps it so.
. "$sources/scripts/cache-slot.sh"
cache_hold "$(dirname "$base")"
scratch=$(mktemp -d)
cleanup() {
  if mountpoint -q "$scratch/testbed/proc"; then umount -l "$scratch/testbed/proc"; fi
  rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT

if [ "$tool" = piuparts ]; then
  # Debian 13's debconf keeps a folder of its own in /var/cache/debconf,
  # which Debian 12's piuparts does not know yet: it is not the package's.
  ignore=(--ignore=/var/cache/debconf/tmp.ci/)
  piuparts --no-upgrade-test -d "$suite" -m "$("$sources/scripts/debian-mirror.sh")" -b "$base" "${ignore[@]}" \
    "$deb" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "piuparts failed on $(basename "$deb") in Debian $suite"; }
  grep -E 'INFO: (PASS|Installation of|Removing|Purging)' "$scratch/log" || true
  echo "piuparts: $(basename "$deb") installs, removes and purges cleanly in Debian $suite"
else
  mkdir "$scratch/testbed"
  tar -C "$scratch/testbed" -xzf "$base"
  mount -t proc proc "$scratch/testbed/proc"
  # -U: the clean root has no package lists yet. -B: the tests play the
  # package given, never one autopkgtest builds.
  autopkgtest -U -B "$deb" "$dsc" -o "$scratch/out" -- chroot "$scratch/testbed" >"$scratch/log" 2>&1 ||
    { cat "$scratch/log"; fail "autopkgtest failed on $(basename "$deb") in Debian $suite"; }
  sed -n '/@@@@ summary/,$p' "$scratch/log"
  grep -q '^play  *PASS' "$scratch/out/summary" || { cat "$scratch/out/summary"; fail "the play test did not pass"; }
  echo "autopkgtest: the installed game played in Debian $suite"
fi
