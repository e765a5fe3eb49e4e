#!/usr/bin/env bash
# Installs the Debian packages the game needs: "play" to build and run it,
# "unit" to build the tests and run the game's own (`ctest -L unit`), "test"
# for everything the tests use as well, "windows" to build the
# Windows game, "deb" to build the Debian package, "cross-deb" to build
# another architecture's or release's in a root of its own, "web" to build
# and serve the browser's game, "release" for every download at once,
# "linux-download" to build the Linux download (in the release linux/platforms
# builds the downloads on), "icons" to make the page's icons small, "bench" for
# the measurements, "bench-web" for the page's. Asks apt only for what is
# missing.
# With --list, prints the packages of the groups named, one per line, and
# installs nothing. With MORDAVEX_INSTALL=no (as in the roots of other
# releases, which nothing changes once made), a missing package is an error.
# Usage: install-deps.sh [--list] [GROUP...]
set -euo pipefail

play_packages=(g++ cmake make pkg-config libsdl1.2-dev)
# The test tree builds with GoogleTest, the end-to-end harness's X11,
# XTest and X shared memory headers and zlib (its static host gzips); the
# game's own tests run in-process on SDL's dummy driver.
unit_packages=("${play_packages[@]}" libgtest-dev libx11-dev libxtst-dev libxext-dev zlib1g-dev)
# Cross-building for Windows (SDL from Debian's source package) and the installer.
windows_packages=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis dpkg-dev patch xz-utils
                  zip git)
# Building the Debian package and checking it as Debian does.
deb_packages=(build-essential g++ cmake make libsdl1.2-dev debhelper dpkg-dev lintian appstream git)
# Building in a root of another architecture or release (mmdebstrap), playing
# the other architecture's game under emulation, and Debian's install tests
# of the packages, each in a clean root of its release.
cross_deb_packages=(mmdebstrap arch-test qemu-user-static util-linux piuparts debootstrap autopkgtest)
# Building the Linux download in its release (scripts/build-linux.sh): SDL from
# Debian's source package, against X's headers, and the game; another
# architecture's needs that architecture's compilers and X headers besides
# (linux/debian-root.sh --download adds them).
linux_download_packages=(build-essential cmake make pkg-config patch file dpkg-dev autotools-dev libx11-dev libxext-dev)
# Building the browser's game and serving it; the tests add a headless browser.
web_packages=(cmake make emscripten binaryen nodejs python3)
# A release: every platform's build; checking one unpacks its zips and shows
# where two builds differ with diffoscope.
release_packages=("${windows_packages[@]}" "${deb_packages[@]}" "${cross_deb_packages[@]}" "${web_packages[@]}"
                  unzip diffoscope-minimal)

# The page is played in three engines: Chromium, Firefox and WebKit (its
# MiniBrowser); the Windows game under Wine. The test trees compile through
# ccache, with Ninja.
test_packages=("${unit_packages[@]}" "${release_packages[@]}" wine wine64 chromium firefox-esr libwebkit2gtk-4.1-0 libbenchmark-dev xvfb
               libsdl1.2-compat clang ccache ninja-build
               desktop-file-utils man-db file)

# Making the page's icons small (tools/shrink-icon.sh).
icons_packages=(pngquant zopfli)

bench_packages=(g++ cmake make pkg-config libsdl1.2-dev libsdl1.2-compat libbenchmark-dev xvfb xdotool bc)
# The page Lighthouse audits, in Chromium; Lighthouse itself comes from npm
# with the machine's Node.js.
bench_web_packages=("${web_packages[@]}" chromium python3-websocket)

list_only=false
if [ "${1:-}" = --list ]; then list_only=true; shift; fi
[ $# -gt 0 ] || set -- play
wanted=()
for group in "$@"; do
  case "$group" in
    play) wanted+=("${play_packages[@]}") ;;
    unit) wanted+=("${unit_packages[@]}") ;;
    test) wanted+=("${test_packages[@]}") ;;
    windows) wanted+=("${windows_packages[@]}") ;;
    deb) wanted+=("${deb_packages[@]}") ;;
    web) wanted+=("${web_packages[@]}") ;;
    cross-deb) wanted+=("${cross_deb_packages[@]}") ;;
    linux-download) wanted+=("${linux_download_packages[@]}") ;;
    release) wanted+=("${release_packages[@]}") ;;
    icons) wanted+=("${icons_packages[@]}") ;;
    bench) wanted+=("${bench_packages[@]}") ;;
    bench-web) wanted+=("${bench_web_packages[@]}") ;;
    *) echo "usage: $0 [--list] [play|unit|test|windows|deb|cross-deb|linux-download|web|release|icons|bench|bench-web]..." >&2; exit 2 ;;
  esac
done
if $list_only; then
  printf '%s\n' "${wanted[@]}" | LC_ALL=C sort -u
  exit 0
fi

# Installs what of the packages named is missing, asking apt only then.
install_missing() {
  local missing=() package
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "install-deps: this system has no apt: install the equivalents of these Debian packages with its own package manager: $*" >&2
    exit 1
  fi
  # One query for them all: dpkg-query reads its whole database at each
  # start. An installed package answers to its name with its architecture,
  # and without it where that is this machine's or all.
  local native listed
  native=$(dpkg --print-architecture)
  listed=$(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Status}\n' "$@" 2>/dev/null || true)
  local -A installed=()
  local name architecture status
  while read -r name architecture status; do
    [ "$status" = installed ] || continue
    installed["$name:$architecture"]=1
    if [ "$architecture" = "$native" ] || [ "$architecture" = all ]; then installed["$name"]=1; fi
  done <<< "$listed"
  for package in "$@"; do
    [ -n "${installed[$package]:-}" ] || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "${MORDAVEX_INSTALL:-yes}" = no ]; then
    echo "install-deps: missing here, where nothing may be installed: ${missing[*]}" >&2
    exit 1
  fi
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "install-deps: these packages are missing and there is no sudo: ${missing[*]}" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

install_missing "${wanted[@]}"
# The page's build takes its Closure compiler from the npm registry. A
# Node.js from elsewhere brings its own npm, which Debian's would conflict with.
if [[ " $* " =~ \ (web|release|test|bench-web)\  ]] && ! command -v npm >/dev/null; then
  install_missing npm
fi
# The fuzzer's runtime is the installed clang's own: clang 14's on Debian 12,
# clang 19's on Debian 13.
if [[ " $* " == *" test "* ]]; then
  clang_major=$(dpkg-query -W -f='${Depends}' clang | grep -o 'clang-[0-9]*' | head -n1 | cut -d- -f2)
  [ -n "$clang_major" ] || { echo "install-deps: cannot tell which clang the clang package brings" >&2; exit 1; }
  install_missing "libclang-rt-$clang_major-dev"
fi
