#!/usr/bin/env bash
# Builds every download of the commit checked out into dist/ (under
# MORDAVEX_OUTPUT_DIR when it is set, as every build script does), each the
# same bytes wherever and whenever it is built, and dist/SHA256SUMS over them:
#   mordavex-VERSION.tar.gz      the sources (as Debian's .orig.tar.gz)
#   mordavex-VERSION-web.zip     the page, for any static host
# and what each build script lists in its dist/*.made: the Debian source
# package and packages of this machine's release for its own architecture
# and each other one (build-deb.sh [--arch ARCH]), those of each other
# release in dist/SUITE/ (build-deb.sh --suite SUITE), the Windows zip and
# installer (build-windows.sh) and the Linux downloads for any distribution
# (build-linux.sh --arch ARCH). The releases and architectures are those of
# linux/platforms. The .buildinfo and .changes beside the packages say when
# and on what they were built, so they differ from build to build and have
# no checksum here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
cd "$root"
# Refused first, before anything is installed or built.
if [ -n "$(git status --porcelain)" ]; then
  echo "release: the working tree differs from the last commit; commit or stash first:" >&2
  git status --short >&2
  exit 1
fi
"$root/scripts/install-deps.sh" release

# Every date in every download is the last commit's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
version=$("$root/scripts/version.sh")
echo "== release $version of $(git rev-parse --short HEAD), dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC"

dist=${MORDAVEX_OUTPUT_DIR:-$root}/dist
platforms="$root/scripts/platforms.sh"
native=$("$platforms" native-arch)
native_suite=$("$platforms" native-release)
other_arches=()
for arch in $("$platforms" arches packages); do
  [ "$arch" = "$native" ] || other_arches+=("$arch")
done
other_suites=()
for suite in $("$platforms" releases packages); do
  [ "$suite" = "$native_suite" ] || other_suites+=("$suite")
done
read -ra download_arches <<< "$("$platforms" arches downloads)"
rm -rf "$dist"
# Each download's build is its script with its options (the architectures
# and releases are single words, as linux/platforms names them), the
# longest first, so that no long one is left to end the release alone.
builds=("build-web.sh" "build-deb.sh")
for suite in "${other_suites[@]}"; do builds+=("build-deb.sh --suite $suite"); done
for arch in "${other_arches[@]}"; do builds+=("build-deb.sh --arch $arch"); done
builds+=("build-windows.sh")
for arch in "${download_arches[@]}"; do builds+=("build-linux.sh --arch $arch"); done

# The builds share nothing but the caches, which hold an entry for whoever
# makes it, and write files of their own into dist/: as many run at once
# as there are cores, since each spends much of its time in one process
# (a root's tools, lintian, the Closure compiler). Each writes its own log,
# shown when it ends; the first to fail ends the others, and its log is the
# last word. Each writes how it ended into a file of its own, which the
# release looks for: bash's `wait -n` never reports a job that ended before
# it was called, so a build that failed at once would go unseen until the
# others ended.
at_once=$(nproc)
# How often the release looks for a build's end: between looks it waits
# on a pipe no one writes to, in the shell itself, rather than starting a
# `sleep` five times a second for minutes.
look_interval=0.2
logs=$(mktemp -d)
mkfifo "$logs/never-written"
exec {never_written}<>"$logs/never-written"
declare -A running=()  # pid: the build's number
began=()
end_builds() {
  local pid
  for pid in "${!running[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  wait || true
}
trap 'end_builds; rm -rf "$logs"' EXIT
# Sets `number`, `status` and `ended_pid` to those of a build that has
# ended: the status it wrote, or, for one whose process is gone without a
# word, "none". The file is whole once it has its name.
next_ended() {
  while :; do
    for ended_pid in "${!running[@]}"; do
      number=${running[$ended_pid]}
      if [ -e "$logs/$number.status" ] || ! kill -0 "$ended_pid" 2>/dev/null; then
        status=$(cat "$logs/$number.status" 2>/dev/null || echo "none: it ended without a word")
        return
      fi
    done
    read -rt "$look_interval" -u "$never_written" _ || true
  done
}
next=0 failed=
while [ "$next" -lt ${#builds[@]} ] || [ ${#running[@]} -gt 0 ]; do
  while [ -z "$failed" ] && [ "$next" -lt ${#builds[@]} ] && [ ${#running[@]} -lt "$at_once" ]; do
    read -ra words <<< "${builds[$next]}"
    echo "== ${builds[$next]} begins ($(( next + 1 )) of ${#builds[@]})"
    # A session of its own, so that ending it ends all it started.
    setsid bash -c '"${@:2}"; echo "$?" >"$1.partial" && mv "$1.partial" "$1"' build "$logs/$next.status" \
      "$root/scripts/${words[0]}" "${words[@]:1}" >"$logs/$next" 2>&1 {never_written}<&- &
    running[$!]=$next
    began[$next]=$SECONDS
    next=$(( next + 1 ))
  done
  [ ${#running[@]} -gt 0 ] || break
  next_ended
  unset "running[$ended_pid]"
  if [ "$status" = 0 ]; then
    echo "== ${builds[$number]} took $(( SECONDS - began[number] )) s"
    cat "$logs/$number"
  elif [ -z "$failed" ]; then
    failed=$number failed_status=$status
    end_builds
    running=()
  fi
done
if [ -n "$failed" ]; then
  cat "$logs/$failed"
  echo "release: ${builds[$failed]} failed (status $failed_status; its output is above)" >&2
  exit 1
fi

echo "== the sources and the page"
# The sources' tarball is the source package's upstream tarball, as its build lists it.
made=("deb-$native_suite-$native")
for arch in "${other_arches[@]}"; do made+=("deb-$native_suite-$arch"); done
for suite in "${other_suites[@]}"; do made+=("deb-$suite-$native"); done
made+=(windows)
for arch in "${download_arches[@]}"; do made+=("linux-$arch"); done
orig=$(made_files "$dist" "${made[0]}" | grep -x 'mordavex_.*\.orig\.tar\.gz')
cp "$dist/$orig" "$dist/mordavex-$version.tar.gz"
stage=$(mktemp -d)
trap 'rm -rf "$stage" "$logs"' EXIT
cp -r "$dist/web" "$stage/mordavex-$version-web"
"$root/scripts/pack-zip.sh" "$stage" "mordavex-$version-web" "$dist/mordavex-$version-web.zip"

downloads=("mordavex-$version.tar.gz" "mordavex-$version-web.zip")
for build in "${made[@]}"; do
  listed=$(made_files "$dist" "$build")
  while IFS= read -r file; do
    case "$file" in *.buildinfo | *.changes) ;; *) downloads+=("$file") ;; esac
  done <<< "$listed"
done
(cd "$dist" && sha256sum "${downloads[@]}" > SHA256SUMS)
echo "== $dist/SHA256SUMS"
cat "$dist/SHA256SUMS"
