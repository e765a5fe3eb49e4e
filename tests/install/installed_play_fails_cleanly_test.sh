#!/usr/bin/env bash
# The install tests' player, given a menu entry whose game ends before it
# opens a window, fails every case saying so: it neither crashes nor passes.
# Usage: installed_play_fails_cleanly_test.sh INSTALLED_GAME_PLAY
set -euo pipefail
play=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '[Desktop Entry]\nType=Application\nName=Broken\nExec=/bin/false\nPath=%s\n' "$scratch" > "$scratch/broken.desktop"
status=0
MORDAVEX_INSTALLED_ENTRY="$scratch/broken.desktop" "$play" >"$scratch/log" 2>&1 || status=$?
fail() { cat "$scratch/log"; echo "FAIL: $*"; exit 1; }
[ "$status" -eq 1 ] || fail "the player ended with status $status, not 1 (its cases failed)"
grep -q '^\[  PASSED  \] 0 tests' "$scratch/log" || fail "a case passed with a game that never opened"
grep -q 'exited with status 1' "$scratch/log" || fail "no case said how the game ended"
echo "every case failed, saying the game exited with status 1 before its window"
