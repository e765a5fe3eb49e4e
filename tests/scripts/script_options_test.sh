#!/usr/bin/env bash
# The build scripts, and linux/debian-root.sh, read every option, in any
# order, and refuse what they cannot build in one line, before installing or
# building anything; the release refuses a dirty tree first.
# Usage: script_options_test.sh SOURCES
set -euo pipefail
sources=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A case: its name, the exit status and a part of the one line it must
# say, and the command. Nothing may be installed or built on the way: its
# output is that line alone.
refuses() {
  local name=$1 status=$2 said=$3 got=0
  shift 3
  "$@" >"$scratch/out" 2>"$scratch/err" || got=$?
  echo "$name: status $got, said: $(cat "$scratch/err")"
  [ "$got" -eq "$status" ] || fail "$name: status $got, not $status; it wrote: $(cat "$scratch/out" "$scratch/err")"
  [ ! -s "$scratch/out" ] || fail "$name: went on to build: $(head -c 400 "$scratch/out")"
  [ "$(wc -l < "$scratch/err")" -eq 1 ] || fail "$name: not one line: $(cat "$scratch/err")"
  grep -qF -- "$said" "$scratch/err" || fail "$name: does not say '$said'"
}

deb="$sources/scripts/build-deb.sh"
other_suite=$("$sources/scripts/platforms.sh" releases packages | tr ' ' '\n' |
  grep -vx "$("$sources/scripts/platforms.sh" native-release)" | head -n1)
other_arch=$("$sources/scripts/platforms.sh" arches packages | tr ' ' '\n' |
  grep -vx "$("$sources/scripts/platforms.sh" native-arch)" | head -n1)
refuses "build-deb, an architecture and a release, in that order" 1 "cannot cross-build for $other_arch on Debian $other_suite" \
  "$deb" --arch "$other_arch" --suite "$other_suite"
refuses "build-deb, a release and an architecture, in that order" 1 "cannot cross-build for $other_arch on Debian $other_suite" \
  "$deb" --suite "$other_suite" --arch "$other_arch"
refuses "build-deb, a release it does not know" 1 "Debian 'hamm' is not among the releases in linux/platforms" \
  "$deb" --arch "$other_arch" --suite hamm
refuses "build-deb, an architecture it does not know" 1 "'m68k' is not among the architectures in linux/platforms" \
  "$deb" --suite "$other_suite" --arch m68k
refuses "build-deb, an option it does not know" 2 "usage:" "$deb" --suite "$other_suite" --fast
refuses "build-deb, an option without its value" 2 "--arch needs an architecture" "$deb" --suite "$other_suite" --arch
refuses "build-linux, an architecture without a download" 2 "no download for 'armhf'" \
  "$sources/scripts/build-linux.sh" --arch armhf
refuses "build-linux, an option it does not know" 2 "usage:" "$sources/scripts/build-linux.sh" --suite trixie
refuses "build-linux, an option without its value" 2 "--arch needs an architecture" "$sources/scripts/build-linux.sh" --arch
root="$sources/linux/debian-root.sh"
refuses "debian-root, an option after the release and an architecture it does not know" 1 \
  "'m68k' is not among the architectures in linux/platforms" "$root" trixie --bare m68k
refuses "debian-root, an option after the release it does not know" 1 "Debian 'hamm' is not among the releases" \
  "$root" hamm --bare
refuses "debian-root, the downloads' root after the release, with an architecture" 2 "give no architecture" \
  "$root" trixie --download arm64
refuses "debian-root, two kinds of root" 2 "give one" "$root" --bare trixie --download
refuses "debian-root, an option it does not know" 2 "usage:" "$root" trixie arm64 --fast
refuses "debian-root, a word too many" 2 "usage:" "$root" trixie arm64 armhf

# The release, in a clone with a change not committed: refused before
# anything is installed or built.
git clone -q "$sources" "$scratch/clone"
echo "a change" >> "$scratch/clone/README.md"
"$scratch/clone/scripts/release.sh" >"$scratch/out" 2>"$scratch/err" && fail "the release went on in a dirty tree"
echo "release, a dirty tree: said: $(head -n1 "$scratch/err")"
grep -q "the working tree differs from the last commit" "$scratch/err" || fail "the release did not say why: $(cat "$scratch/err")"
[ ! -s "$scratch/out" ] || fail "the release installed or built something first: $(head -c 400 "$scratch/out")"
[ ! -e "$scratch/clone/dist" ] || fail "the release wrote dist/ in a dirty tree"
