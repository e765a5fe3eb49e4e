#!/bin/sh
# Answers from linux/platforms, the one list of the Debian releases and
# architectures the project builds and tests for, and tells this machine's
# own; each answer is words on one line.
#   releases USE      the releases' codenames with that use (packages, sdl-source, ...)
#   arches USE        the architectures' Debian names with that use, this machine's among them
#   number CODENAME   the release's number (13)
#   policy CODENAME   the Debian Policy its packages declare
#   sdl CODENAME      the SDL 1.2 it builds with: classic or sdl12-compat
#   glibc CODENAME    its C library's version
#   machine ARCH      the kernel's name for the architecture (aarch64)
#   emulator ARCH     qemu's user mode for it
#   native-release    this machine's release, by its codename
#   native-arch       this machine's architecture, by its Debian name
# Usage: platforms.sh QUESTION [WHAT]
set -eu
list="$(dirname "$0")/../linux/platforms"
question=${1:?"usage: $0 releases|arches USE | number|policy|sdl|glibc CODENAME | machine|emulator ARCH | native-release | native-arch"}
what=${2:-}
# The field where a line's uses begin, by its kind.
release_uses=7 arch_uses=5
answer() {  # KIND FIELD yes|no: FIELD of the KIND lines that name `what`, or (yes) have it among their uses
  local uses=$release_uses
  [ "$1" = release ] || uses=$arch_uses
  awk -v kind="$1" -v field="$2" -v what="$what" -v by_use="$3" -v uses="$uses" '
    /^#/ || NF == 0 { next }
    $1 != kind { next }
    by_use == "yes" { for (i = uses; i <= NF; i++) if ($i == what) { found = found (found == "" ? "" : " ") $2 }; next }
    $2 == what { found = $field }
    END { if (found == "") exit 1; print found }' "$list"
}
unknown() { echo "platforms: no $1 '$what' in linux/platforms" >&2; exit 1; }
case "$question" in
  releases) answer release 2 yes || unknown "release used for" ;;
  arches) answer arch 2 yes || unknown "architecture used for" ;;
  number) answer release 3 no || unknown release ;;
  policy) answer release 4 no || unknown release ;;
  sdl) answer release 5 no || unknown release ;;
  glibc) answer release 6 no || unknown release ;;
  machine) answer arch 3 no || unknown architecture ;;
  emulator) answer arch 4 no || unknown architecture ;;
  native-release)
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "platforms: /etc/os-release names no release codename: this is not Debian" >&2; exit 1; }
    echo "$codename" ;;
  native-arch) dpkg --print-architecture ;;
  *) echo "platforms: no question '$question'" >&2; exit 2 ;;
esac
