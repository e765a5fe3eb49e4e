#!/usr/bin/env bash
# Builds the release of the last commit twice, minutes apart, with different
# umasks, locales, time zones, temporary folders and SDL caches (the Debian
# roots they build in, named after what they hold and never changed once
# made, are shared), and checks that every download in SHA256SUMS is the
# same bytes, and that none holds the folder it was built in. A difference
# names the file and shows where it lies (diffoscope). With --first OUTPUT,
# the first build is the one scripts/release.sh already made of this commit
# into OUTPUT/dist (MORDAVEX_OUTPUT_DIR=OUTPUT), as the test suite's own
# release is: only the second is built, in a fresh clone. Otherwise both
# are, each in a fresh clone.
# An SDL build whose recipe was proven so before is not built again by the
# second build: once both releases are the same bytes, each SDL the second
# built afresh marks the first's entry of the same recipe proven
# (ENTRY.proven beside it, see scripts/cache-slot.sh), so a new recipe is
# still built twice, once. With --junit FILE, it also writes what came of it
# (passed, failed or skipped, and why) as a JUnit file, as CTest writes its
# tests', for the test command's summary.
# Usage: reproducible.sh [--junit FILE] [--first OUTPUT] [SOURCES]   (the sources' last commit; default: these)
set -euo pipefail
junit= given_first=
usage="usage: $0 [--junit FILE] [--first OUTPUT] [SOURCES]"
while [ $# -gt 0 ]; do
  case "$1" in
    --junit) junit=${2:?$usage}; shift 2 ;;
    --first) given_first=$(realpath -m "${2:?$usage}"); shift 2 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
# What came of it, for the JUnit file: failed, unless it gets further.
outcome=failed said="it ended before it had built both releases"
xml_text() {
  local text=${1//&/"&amp;"}
  text=${text//</"&lt;"}
  text=${text//>/"&gt;"}
  printf '%s' "${text//\"/"&quot;"}"
}
write_junit() {
  [ -n "$junit" ] || return 0
  local element=
  case "$outcome" in
    skipped) element="<skipped message=\"$(xml_text "$said")\"/>" ;;
    failed) element="<failure message=\"$(xml_text "$said")\"/>" ;;
  esac
  cat > "$junit" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="release" tests="1" failures="$([ "$outcome" = failed ] && echo 1 || echo 0)" skipped="$([ "$outcome" = skipped ] && echo 1 || echo 0)">
  <testcase name="release_reproducible" status="$(case "$outcome" in passed) echo run ;; skipped) echo notrun ;; *) echo fail ;; esac)">$element<system-out>$([ "$outcome" != skipped ] || echo "SKIPPED: $(xml_text "$said")")</system-out></testcase>
</testsuite>
XML
}
trap write_junit EXIT
if [ "$(id -u)" -ne 0 ]; then
  outcome=skipped
  said="the release builds other architectures' and releases' packages in Debian roots of their own (mmdebstrap, chroot): it needs root"
  echo "SKIPPED: $said"
  exit 0
fi
# Both builds are of this commit, whatever is committed meanwhile.
commit=$(git -C "$root" rev-parse HEAD)
work=$(mktemp -d)
# The first build's SDL comes from the usual cache; the second builds its
# own, but for those proven before.
first_cache=$("$root/scripts/cache-dir.sh")
second_cache=$work/second-cache
# A diffoscope report is cut there, with a note saying so.
report_limit=200000

fail() {
  said=$*
  echo "reproducible: $*" >&2
  echo "reproducible: both builds are left in $work" >&2
  exit 1
}

build() {  # NAME UMASK LOCALE TIME_ZONE CACHE [PROVEN_FROM]
  local name=$1 mask=$2 locale=$3 zone=$4 cache=$5 proven_from=${6:-} started
  git clone -q "$root" "$work/$name"
  git -C "$work/$name" checkout -q --detach "$commit"
  mkdir -p "$work/$name-tmp"
  started=$(date +%s)
  if ! (cd "$work/$name" && umask "$mask" &&
        env -u MORDAVEX_OUTPUT_DIR LC_ALL="$locale" TZ="$zone" TMPDIR="$work/$name-tmp" MORDAVEX_CACHE_DIR="$cache" \
          MORDAVEX_ROOT_CACHE_DIR="$first_cache" MORDAVEX_PROVEN_CACHE_DIR="$proven_from" \
          scripts/release.sh) >"$work/$name.log" 2>&1; then
    cat "$work/$name.log"
    fail "the $name release build failed (umask $mask, LC_ALL=$locale, TZ=$zone); its output is above"
  fi
  echo "the $name build (umask $mask, LC_ALL=$locale, TZ=$zone) took $(($(date +%s) - started)) s"
}

echo "reproducible: the release of $commit, built twice"
# The folders each build ran in, which no download may name.
built_in=("$work")
if [ -n "$given_first" ]; then
  made_of=$(cat "$given_first/release.commit" 2>/dev/null || true)
  [ "$made_of" = "$commit" ] && [ -f "$given_first/dist/SHA256SUMS" ] ||
    fail "$given_first holds no release of $commit (its release.commit: ${made_of:-none}): the first build did not end"
  first=$given_first/dist
  built_in+=("$root" "$given_first")
  echo "the first build: the one in $given_first"
else
  build first 022 C.UTF-8 UTC "$first_cache"
  first=$work/first/dist
fi
build second 002 C Pacific/Kiritimati "$second_cache" "$first_cache"
second=$work/second/dist
if ! cmp -s "$first/SHA256SUMS" "$second/SHA256SUMS"; then
  echo "the two releases differ:"
  diff "$first/SHA256SUMS" "$second/SHA256SUMS" || true
  while read -r _ file; do
    if ! cmp -s "$first/$file" "$second/$file"; then
      echo "== $file differs"
      if command -v diffoscope >/dev/null; then
        diffoscope --text - --max-text-report-size "$report_limit" "$first/$file" "$second/$file" || true
      else
        cmp "$first/$file" "$second/$file" || true
      fi
    fi
  done < "$first/SHA256SUMS"
  fail "the same commit built twice gave different downloads"
fi

# Every download unpacked, and searched for the folders it was built in.
unpacked=$work/unpacked
mkdir -p "$unpacked"
while read -r _ file; do
  into="$unpacked/$file"
  mkdir -p "$into"
  case "$file" in
    *.tar.gz | *.tar.xz) tar -C "$into" -xf "$first/$file" ;;
    *.zip) (cd "$into" && unzip -q "$first/$file") ;;
    *.deb) dpkg-deb -R "$first/$file" "$into/root" ;;
    *) cp "$first/$file" "$into/" ;;
  esac
done < "$first/SHA256SUMS"
patterns=()
for folder in "${built_in[@]}"; do patterns+=(-e "$folder"); done
if grep -rlF "${patterns[@]}" "$unpacked"; then
  fail "the files above hold the path of a folder they were built in (${built_in[*]})"
fi

# Each SDL the second build made afresh gave the same downloads as the
# first's of its recipe: that entry is proven, and is not built again.
for made in "$second_cache"/*/.complete; do
  [ -e "$made" ] || continue
  entry=$(basename "$(dirname "$made")")
  if [ -f "$first_cache/$entry/.complete" ]; then
    touch "$first_cache/$entry.proven"
    echo "reproducible: $entry proven: the second build takes it from now on"
  fi
done

echo "reproducible: both builds gave these same bytes:"
cat "$first/SHA256SUMS"
rm -rf "$work"
outcome=passed said=
