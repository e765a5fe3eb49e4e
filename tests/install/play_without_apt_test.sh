#!/usr/bin/env bash
# scripts/play.sh on a system without apt (Fedora, Arch, ...): given only
# some of what the build needs, it says in one line what to install, and
# ends with status 1, never with a shell's error. Each case runs it with a
# PATH of this machine's commands that holds only the case's tools.
# Usage: play_without_apt_test.sh SOURCES
set -euo pipefail
sources=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A case: its name, the commands on its PATH besides the shell's own, and
# what the line must name and must not.
check() {
  local name=$1 tools=$2 named=$3 not_named=$4 bin="$scratch/$1/bin" status=0 tool
  mkdir -p "$bin"
  for tool in bash dirname $tools; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
  env -i PATH="$bin" HOME="$scratch" PKG_CONFIG_LIBDIR="$scratch/no-pkg-config-files" \
    "$bin/bash" "$sources/scripts/play.sh" >"$scratch/$name.out" 2>"$scratch/$name.err" || status=$?
  echo "$name: status $status, said: $(cat "$scratch/$name.err")"
  [ "$status" -eq 1 ] || fail "$name: status $status, not 1"
  [ ! -s "$scratch/$name.out" ] || fail "$name: wrote to standard output: $(cat "$scratch/$name.out")"
  [ "$(wc -l < "$scratch/$name.err")" -eq 1 ] || fail "$name: not one line"
  ! grep -qiE 'not found|No such file|line [0-9]+:' "$scratch/$name.err" || fail "$name: a shell's error"
  local word
  IFS=';' read -ra words <<<"$named"
  for word in "${words[@]}"; do grep -qF "$word" "$scratch/$name.err" || fail "$name: does not name $word"; done
  IFS=';' read -ra words <<<"$not_named"
  for word in "${words[@]}"; do ! grep -qF "$word" "$scratch/$name.err" || fail "$name: names $word, which it has"; done
}

check nothing "" "C++ compiler;CMake;pkg-config;SDL 1.2" ""
check all_but_sdl "g++ cmake pkg-config" "SDL 1.2" "C++ compiler;CMake;pkg-config"
check no_cmake "g++ pkg-config" "CMake" "C++ compiler;pkg-config"
