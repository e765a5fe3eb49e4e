#!/usr/bin/env bash
# Checks the Linux download of ARCH as a player gets it: unpacks the tarball
# DIST/linux-ARCH.made names (scripts/build-linux.sh), checks the folder
# holds what its README promises, that no ELF file in it needs a library
# that is neither glibc's nor in the folder, nor a glibc newer than that of
# the release the downloads are built on (linux/platforms; and prints what
# each needs), that the menu entry add-to-menu.sh
# writes is valid; then, with PLAY (installed_game_play), plays the
# launcher from its menu entry, from an empty folder and from one with its
# own pictures. PLAY is left out for another architecture's download.
# Usage: linux_download_test.sh DIST ARCH [PLAY PICTURE...]
set -euo pipefail
dist=$1 arch=$2 play=${3:-}
shift $(( $# < 3 ? $# : 3 ))
pictures=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/play_installed.sh"
. "$(dirname "$0")/../../scripts/lib.sh"
# The newest glibc the download may need: that of the release it is built on.
oldest_glibc=$("$scripts/platforms.sh" glibc "$("$scripts/platforms.sh" releases downloads-built)")
# What glibc itself brings, on any distribution.
glibc_libraries='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux[-a-z0-9_]*\.so\.[0-9]+)$'

if [ ! -f "$dist/linux-$arch.made" ] && [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: no download for $arch in $dist: scripts/build-linux.sh builds it in a Debian root, which needs root"
  exit 77
fi
tarball="$dist/$(made_files "$dist" "linux-$arch")" || fail "no download for $arch in $dist"
tar -C "$scratch" -xzf "$tarball"
name=$(basename "$tarball" .tar.gz)
folder="$scratch/$name"
[ "$(ls "$scratch")" = "$name" ] || fail "the download does not unpack to one folder, $name: $(ls "$scratch")"
for file in mordavex lib/mordavex lib/libSDL-1.2.so.0 README.txt LICENSE.txt COPYING.SDL.txt SDL-SOURCE.txt \
            mordavex.desktop mordavex.png add-to-menu.sh "${pictures[@]/#/img/}"; do
  [ -f "$folder/$file" ] || fail "not in the download: $file"
done
for program in mordavex lib/mordavex add-to-menu.sh; do
  [ -x "$folder/$program" ] || fail "$program cannot be run"
done

echo "== what each ELF file needs"
elves=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  elves=$((elves + 1))
  relative=${file#"$folder/"}
  dynamic=$(readelf -d "$file")
  needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")
  runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")
  versions=$(readelf -V "$file" | sed -n 's/.*Name: \([A-Z_]*[A-Z]_[0-9.]*\).*/\1/p' | sort -u)
  echo "$relative: needs $(paste -sd' ' <<<"$needed"); symbol versions $(paste -sd' ' <<<"$versions")${runpath:+; RUNPATH $runpath}"
  while read -r library; do
    [ -n "$library" ] || continue
    [[ "$library" =~ $glibc_libraries ]] && continue
    [ "$runpath" = '$ORIGIN' ] && [ -f "$(dirname "$file")/$library" ] && continue
    fail "$relative needs $library, which is neither glibc's nor beside it (RUNPATH '$runpath')"
  done <<<"$needed"
  while read -r symbol_version; do
    [ -n "$symbol_version" ] || continue
    case "$symbol_version" in
      GLIBC_PRIVATE) fail "$relative needs glibc's private symbols" ;;
      GLIBC_*) ;;
      *) fail "$relative needs $symbol_version, which only another library than glibc gives" ;;
    esac
    newest=$(printf '%s\n%s\n' "${symbol_version#GLIBC_}" "$oldest_glibc" | sort -V | tail -n1)
    [ "$newest" = "$oldest_glibc" ] || fail "$relative needs $symbol_version, newer than glibc $oldest_glibc"
  done <<<"$versions"
done < <(find "$folder" -type f -print0 | LC_ALL=C sort -z)
[ "$elves" -ge 2 ] || fail "found $elves ELF files, not the game and SDL"

echo "== the menu entry"
desktop-file-validate "$folder/mordavex.desktop" || fail "desktop-file-validate rejects the download's menu entry"
XDG_DATA_HOME="$scratch/data" "$folder/add-to-menu.sh" || fail "add-to-menu.sh failed"
entry="$scratch/data/applications/mordavex.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry add-to-menu.sh wrote"
[ "$(sed -n 's/^Exec=//p' "$entry")" = "$folder/mordavex" ] || fail "Exec is $(sed -n 's/^Exec=//p' "$entry")"
[ "$(sed -n 's/^Path=//p' "$entry")" = "$folder" ] || fail "Path is $(sed -n 's/^Path=//p' "$entry")"
[ "$(sed -n 's/^Icon=//p' "$entry")" = "$folder/mordavex.png" ] || fail "Icon is $(sed -n 's/^Icon=//p' "$entry")"
echo "menu entry: valid, naming the launcher, the folder and the icon"

if [ -n "$play" ]; then
  echo "== the launcher"
  play_installed "$entry" "$play" "$scratch/play.log"
fi
