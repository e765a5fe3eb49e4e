#!/usr/bin/env bash
# The installed `mordavex` command holds under a prefix whose path has a
# space, a quote, & and |: from a folder without pictures of its own it
# starts the installed game in the installed pictures' folder, and from a
# folder with its own it stays there. Read from the running game's process
# (SDL's dummy video driver: no screen needed).
# Usage: odd_paths_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
game=
trap '[ -z "$game" ] || kill "$game" 2>/dev/null || true; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$scratch/games of Dovrik's & co | here/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null
command="$prefix/bin/mordavex"
program=$(readlink -f "$prefix/lib/games/mordavex/mordavex")
data=$(readlink -f "$prefix/share/games/mordavex")

# Starts the command in FOLDER and says where the game it became runs.
started_in() {
  local folder=$1 exe=
  (cd "$folder" && SDL_VIDEODRIVER=dummy exec "$command") >"$scratch/said" 2>&1 &
  game=$!
  for _ in $(seq 200); do
    exe=$(readlink "/proc/$game/exe" 2>/dev/null || true)
    [ "$exe" != "$program" ] || break
    kill -0 "$game" 2>/dev/null || fail "the command ended in '$folder': $(cat "$scratch/said")"
    sleep 0.05
  done
  [ "$exe" = "$program" ] || fail "the command never became the installed game (last: '$exe'): $(cat "$scratch/said")"
  readlink "/proc/$game/cwd"
  kill "$game"
  wait "$game" 2>/dev/null || true
  game=
}

mkdir "$scratch/empty"
where=$(started_in "$scratch/empty")
[ "$where" = "$data" ] || fail "from a folder without pictures, the game runs in '$where', not '$data'"
echo "from a folder without pictures: the installed game, in $where"
own="$scratch/own pictures & more"
mkdir -p "$own"
cp -r "$data/img" "$own/"
where=$(started_in "$own")
[ "$where" = "$own" ] || fail "from a folder with its own pictures, the game runs in '$where', not '$own'"
echo "from a folder with its own pictures: the installed game, in $where"
