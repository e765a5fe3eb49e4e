#!/usr/bin/env bash
# Installs the game with `cmake --install` into a scratch prefix, checks the
# files, the menu entry, the AppStream metadata and the manual page, then has
# the end-to-end harness play the installed game from its menu entry and as
# the `mordavex` command from any folder, under Xvfb.
# Usage: installed_game_test.sh BUILD_DIR INSTALLED_GAME_PLAY PICTURE...
set -euo pipefail
build=$1 play=$2
shift 2
pictures=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/play_installed.sh"

prefix="$scratch/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/mordavex lib/games/mordavex/mordavex "${pictures[@]/#/share/games/mordavex/img/}" \
            share/applications/mordavex.desktop \
            share/icons/hicolor/64x64/apps/mordavex.png share/man/man6/mordavex.6 \
            "share/metainfo/$MORDAVEX_APPSTREAM_ID.metainfo.xml"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
file -b "$prefix/share/icons/hicolor/64x64/apps/mordavex.png" | grep -q '^PNG image data, 64 x 64' || fail "icon is no 64x64 PNG"

entry="$prefix/share/applications/mordavex.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the menu entry"
grep -qx 'Type=Application' "$entry" || fail "entry type"
grep -qxF "Name=$MORDAVEX_TITLE" "$entry" || fail "entry name: not the game's title, $MORDAVEX_TITLE"
grep -qx 'Categories=Game;ArcadeGame;' "$entry" || fail "entry categories"
echo "menu entry: valid"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$MORDAVEX_APPSTREAM_ID.metainfo.xml" >/dev/null ||
  fail "appstreamcli rejects the AppStream metadata"
echo "AppStream metadata: valid"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/mordavex.6" 2>&1 >"$scratch/man.txt")
[ -z "$warnings" ] || fail "man page warnings: $warnings"
for section in NAME SYNOPSIS DESCRIPTION CONTROLS FILES "EXIT STATUS"; do
  grep -q "^$section" "$scratch/man.txt" || fail "man page lacks $section"
done
grep -q "$prefix/share/games/mordavex/img" "$scratch/man.txt" || fail "man page does not say where the pictures are"
echo "manual page: renders without warnings"

exec_line=$(sed -n 's/^Exec=//p' "$entry")
path_line=$(sed -n 's/^Path=//p' "$entry")
[ "$exec_line" = "$prefix/bin/mordavex" ] || fail "Exec is $exec_line"
[ "$path_line" = "$prefix/share/games/mordavex" ] || fail "Path is $path_line"

play_installed "$entry" "$play" "$scratch/play.log"
