#!/usr/bin/env bash
# Fetches SDL 1.2's source from Debian's source package libsdl1.2, by its
# exact version, and unpacks it with Debian's patches into DEST/source (the
# .dsc beside it), leaving out the patches named. Every SDL the project
# builds itself (for Windows, for the browser) starts from these bytes.
# The package of the release linux/platforms names for it (Debian 12's),
# from the machine's own mirror whatever release the machine runs: Debian 13
# has no classic SDL 1.2 any more.
# Usage: sdl-source.sh DEST [PATCH_LEFT_OUT...]
set -euo pipefail
dest=${1:?"usage: $0 DEST [PATCH_LEFT_OUT...]"}
shift
sdl_suite=$("$(dirname "$0")/platforms.sh" releases sdl-source)
sdl_version=1.2.15+dfsg2-8
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

# apt knows only binary archives here; a private list of source archives lets
# it fetch the source package without touching the system's settings.
lists="$dest/lists"
mkdir -p "$lists/partial"
mirror=$("$(dirname "$0")/debian-mirror.sh")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $sdl_suite main" \
  > "$dest/debian-src.list"
apt_private=(-o "Dir::Etc::sourcelist=$dest/debian-src.list" -o Dir::Etc::sourceparts=/nonexistent
             -o "Dir::State::Lists=$lists" -o DPkg::Lock::Timeout=600)
apt-get "${apt_private[@]}" update -q >&2
(cd "$dest" && apt-get "${apt_private[@]}" source --download-only "libsdl1.2=$sdl_version" >&2)
(cd "$dest" && dpkg-source --skip-patches -x libsdl1.2_*.dsc source >&2)

src="$dest/source"
while read -r patch; do
  case "$patch" in ''|'#'*) continue ;; esac
  left_out=false
  for unwanted in "$@"; do [ "$patch" != "$unwanted" ] || left_out=true; done
  $left_out || patch -d "$src" -p1 --quiet < "$src/debian/patches/$patch" >&2
done < "$src/debian/patches/series"
