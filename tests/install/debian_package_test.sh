#!/usr/bin/env bash
# Checks the Debian packages scripts/build-deb.sh wrote into DIST_DIR:
# lintian finds nothing, the dependencies are computed, the manual page is
# compressed, the program stripped with its symbols in the -dbgsym package,
# the menu entry and the AppStream metadata valid. As root it then installs
# the package with apt, plays the installed game from its menu entry and as
# the `mordavex` command from any folder, purges it, checks that nothing of it
# is left, and leaves the machine's packages as it found them.
#
# Given another architecture (arm64), the root it was built in and its
# emulator (qemu-aarch64-static), it checks that architecture's package the
# same way, then unpacks it into a scratch root and plays it there under the
# emulator with the build root's libraries: the machine installs nothing of
# that architecture. Given another Debian release (--suite trixie), it checks
# that release's package with that release's lintian, in its root
# (linux/in-debian-root.sh), and plays it unpacked the same way, started by
# the root's own loader with the root's libraries (its SDL among them).
# Usage: debian_package_test.sh DIST_DIR VERSION INSTALLED_GAME_PLAY [ARCH RUNTIME_ROOT EMULATOR | --suite SUITE]
set -euo pipefail
dist=$1 version=$2 play=$3
sources=$(cd "$(dirname "$0")/../.." && pwd)
native=$("$sources/scripts/platforms.sh" native-arch)
arch=$native runtime_root= emulator= suite=
case "${4:-}" in
  "") ;;
  --suite) suite=$5 ;;
  *) arch=$4 runtime_root=$5 emulator=$6 ;;
esac
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/play_installed.sh"
. "$sources/scripts/lib.sh"

# What the package's build wrote, as its own list names it: another
# release's list lies beside that release's folder.
release=${suite:-$("$sources/scripts/platforms.sh" native-release)}
listed_in=$dist
[ -z "$suite" ] || listed_in=$(dirname "$dist")
made=$(made_files "$listed_in" "deb-$release-$arch") ||
  fail "no Debian package of mordavex $version for $release on $arch: build it with scripts/build-deb.sh"
# The one file of the list whose name is PATTERN (an extended regex); a
# failure, said on standard error, when there is none or more than one.
made_file() {
  local found
  found=$(grep -xE "([^/]*/)?$1" <<< "$made") || { echo "FAIL: the package's build wrote no file named $1" >&2; exit 1; }
  [ "$(wc -l <<< "$found")" -eq 1 ] || { echo "FAIL: the package's build wrote more than one file named $1" >&2; exit 1; }
  echo "$listed_in/$found"
}
version_pattern=${version//./\\.}
changes=$(made_file "mordavex_$version_pattern-[^_]*_$arch\\.changes")
deb=$(made_file "mordavex_$version_pattern-[^_]*_$arch\\.deb")
dbgsym=$(made_file "mordavex-dbgsym_[^_]*_$arch\\.deb")
buildinfo=$(made_file "mordavex_[^_]*_$arch\\.buildinfo")
package_files=("$changes" "$deb" "$dbgsym" "$buildinfo")
# The source package comes with the native build, of this release or another's.
if [ "$arch" = "$native" ]; then
  dsc=$(made_file 'mordavex_[^_]*\.dsc')
  orig=$(made_file "mordavex_$version_pattern\\.orig\\.tar\\.gz")
  debian=$(made_file 'mordavex_[^_]*\.debian\.tar\.xz')
  package_files+=("$dsc" "$orig" "$debian")
fi
echo "$arch: ${#package_files[@]} files of the package, as its build listed them, in $dist"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

lintian=(lintian --pedantic --display-info --fail-on error,warning,info,pedantic)
if [ -z "$suite" ]; then
  lintian "${lintian[@]:1}" "$changes" >"$scratch/lintian" 2>&1 || { cat "$scratch/lintian"; fail "lintian has findings"; }
else
  # That release's lintian, on copies of the files the .changes names.
  [ "$(id -u)" -eq 0 ] || { echo "SKIPPED: Debian $suite's lintian runs in a root of that release: it needs root"; exit 77; }
  mkdir "$scratch/in-root"
  cp "${package_files[@]}" "$scratch/in-root/"
  "$sources/linux/in-debian-root.sh" "$suite" "$scratch/in-root" "${lintian[@]}" "$(basename "$changes")" \
    >"$scratch/lintian" 2>&1 || { cat "$scratch/lintian"; fail "Debian $suite's lintian has findings"; }
  runtime_root=$("$sources/linux/debian-root.sh" "$suite")
fi
echo "lintian --pedantic${suite:+ of Debian $suite}: nothing to report"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libsdl1.2debian' || fail "no computed dependency on SDL 1.2"
dpkg-deb -x "$deb" "$scratch/root"
[ -f "$scratch/root/usr/share/man/man6/mordavex.6.gz" ] || fail "the manual page is not compressed"
file -b "$scratch/root/usr/lib/games/mordavex/mordavex" | grep -q ', stripped' || fail "the program is not stripped"
desktop-file-validate "$scratch/root/usr/share/applications/mordavex.desktop" || fail "invalid menu entry"
appstreamcli validate --no-net --pedantic "$scratch"/root/usr/share/metainfo/*.metainfo.xml >"$scratch/appstream" 2>&1 ||
  { cat "$scratch/appstream"; fail "invalid AppStream metadata"; }
echo "manual page compressed, program stripped, menu entry and AppStream metadata valid"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "the package is for $(dpkg-deb -f "$deb" Architecture), not $arch"

if [ "$arch" != "$native" ] || [ -n "$suite" ]; then
  # The package's own `mordavex` command, unpacked into the scratch root,
  # where it finds the game and its pictures from where it lies itself, and
  # starting the program with the other root's libraries: under the
  # emulator (without binfmt_misc, this machine cannot exec the other
  # architecture's program itself), or by the other release's loader. That
  # runner comes to the command through the environment, never as text
  # written into it.
  [ -d "$runtime_root/usr/lib" ] || fail "no root with $arch's libraries at $runtime_root"
  if [ -n "$emulator" ]; then
    command -v "$emulator" >/dev/null || fail "no emulator '$emulator' for $arch (qemu-user-static)"
    cpu=${emulator#qemu-}
    file -b "$scratch/root/usr/lib/games/mordavex/mordavex" | grep -q "${cpu%-static}" ||
      fail "the program is not built for $arch: $(file -b "$scratch/root/usr/lib/games/mordavex/mordavex")"
    runner=("$emulator" -L "$runtime_root")
  else
    libraries="$runtime_root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
    loader=$(find "$libraries" -maxdepth 1 -name 'ld-linux*' -type f | head -n1)
    [ -n "$loader" ] || fail "no loader in $libraries"
    runner=("$loader" --library-path "$libraries:$libraries/pulseaudio")
  fi
  installed=$scratch/root
  # The runner's words, one per line, for the command to read back.
  printf '%s\n' "${runner[@]}" > "$scratch/runner"
  export MORDAVEX_TEST_RUNNER="$scratch/runner"
  played="$installed/usr/games/mordavex-played"
  awk '/^exec "/ { print "IFS=\"$(printf \"\\n.\")\"; IFS=${IFS%.}; set -f"
                   print "exec $(cat \"$MORDAVEX_TEST_RUNNER\") " substr($0, 6); found = 1; next }
       { print } END { exit !found }' "$installed/usr/games/mordavex" > "$played" ||
    fail "the package's mordavex command no longer ends in one exec: $(cat "$installed/usr/games/mordavex")"
  chmod +x "$played"
  EXEC="$played" ROOT="$installed" awk '
    /^Exec=/ { print "Exec=" ENVIRON["EXEC"]; next }
    /^Path=\// { print "Path=" ENVIRON["ROOT"] substr($0, 6); next }
    { print }' "$installed/usr/share/applications/mordavex.desktop" > "$scratch/mordavex.desktop"
  play_installed "$scratch/mordavex.desktop" "$play" "$scratch/play"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing with apt needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' mordavex 2>/dev/null | grep -q 'ok installed'; then
  fail "mordavex is installed on this machine already: the test would change it"
fi

# What the install brings in is what apt set up that was not installed
# before: only that is removed afterwards, never a package someone else
# installed meanwhile. A package of the test's own, installed beside it
# while the game is installed, shows it.
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 ~ /^ii/ { print $2 }' | sort; }
installed_packages > "$scratch/before"
bystander=mordavex-test-bystander
brought_in=()
remove_brought_in() {
  [ ${#brought_in[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q \
    -o DPkg::Lock::Timeout=600 "${brought_in[@]}" >"$scratch/removal" 2>&1
}
restore() {
  remove_brought_in || true
  dpkg --purge "$bystander" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap restore EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 "$deb" >"$scratch/apt" 2>&1 ||
  { cat "$scratch/apt"; fail "apt-get could not install the package"; }
mapfile -t brought_in < <(sed -n 's/^Setting up \([^ ]*\) .*/\1/p' "$scratch/apt" | sort -u | comm -23 - "$scratch/before")
echo "installed with apt-get, bringing in ${#brought_in[@]} packages: ${brought_in[*]}"
printf '%s\n' "${brought_in[@]}" | grep -qx 'mordavex\(:[a-z0-9]*\)\?' || fail "apt's output names no mordavex set up"
[ "$(PATH=/usr/bin:/bin:/usr/games command -v mordavex)" = /usr/games/mordavex ] || fail "no mordavex command"

mkdir -p "$scratch/$bystander/DEBIAN"
printf 'Package: %s\nVersion: 1\nArchitecture: all\nMaintainer: The tests <tests@example.org>\nDescription: installed beside the game by its install test\n' \
  "$bystander" > "$scratch/$bystander/DEBIAN/control"
dpkg-deb --build --root-owner-group "$scratch/$bystander" "$scratch/$bystander.deb" >/dev/null
dpkg -i "$scratch/$bystander.deb" >/dev/null || fail "the package installed beside the game did not install"

play_installed /usr/share/applications/mordavex.desktop "$play" "$scratch/play"

dpkg-query -L mordavex > "$scratch/files"
remove_brought_in || { cat "$scratch/removal"; fail "apt-get could not remove what the install brought in"; }
while read -r path; do
  case "$path" in /usr/share/games/mordavex*|/usr/lib/games/mordavex*|/usr/share/doc/mordavex*) ;; *) [ -d "$path" ] && continue ;; esac
  [ ! -e "$path" ] || fail "left behind: $path"
done < "$scratch/files"
installed_packages > "$scratch/after"
left=$(printf '%s\n' "${brought_in[@]}" | sort | comm -12 - "$scratch/after" | tr '\n' ' ')
[ -z "$left" ] || fail "still installed after the clean-up: $left"
grep -qx "$bystander" "$scratch/after" || fail "the clean-up removed $bystander, which the install did not bring in"
dpkg --purge "$bystander" >/dev/null
echo "apt-get remove --purge: nothing of it, nor of what it brought in, left; $bystander, installed meanwhile, kept"
