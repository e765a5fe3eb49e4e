#!/usr/bin/env bash
# The release's builds, run side by side: the first to fail ends the ones
# still running and starts no more, the release fails naming it, and its
# log is shown. Played with the release of these scripts in a clone whose
# build scripts stand in for the real ones: the page's fails at once, the
# Debian package's would take minutes.
# Usage: release_builds_test.sh SOURCES
set -euo pipefail
sources=$(cd "$1" && pwd)
skipped=77
fail() { echo "FAIL: $*"; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the release builds in Debian roots and installs what it lacks: it needs root"
  exit $skipped
fi
scratch=$(mktemp -d)
cleanup() {
  # Whatever a stand-in left running if the release failed to end it.
  [ ! -s "$scratch/deb.pid" ] || xargs kill < "$scratch/deb.pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# How long the release may take to notice the failure and end the rest: the
# stand-in for the package takes far longer.
release_deadline=60
stand_in_seconds=600
# How long a build the release ended may take to go.
end_deadline=30

git clone -q "$sources" "$scratch/clone"
clone=$scratch/clone
# The release and the scripts it calls as this tree holds them, committed or not.
cp "$sources"/scripts/*.sh "$clone/scripts/"
cat > "$clone/scripts/build-web.sh" <<EOF
#!/usr/bin/env bash
echo "the page's build broke here on purpose" >&2
exit 3
EOF
cat > "$clone/scripts/build-deb.sh" <<EOF
#!/usr/bin/env bash
echo "\$\$" >> "$scratch/deb.pid"
echo "build-deb.sh \$*" >> "$scratch/deb.started"
exec sleep $stand_in_seconds
EOF
for other in build-windows.sh build-linux.sh; do
  printf '#!/usr/bin/env bash\necho "%s $*" >> "%s/others.started"\n' "$other" "$scratch" > "$clone/scripts/$other"
done
chmod +x "$clone"/scripts/*.sh
git -C "$clone" -c user.name=test -c user.email=test@localhost commit -qam "stand-ins for the builds"

status=0
started=$SECONDS
MORDAVEX_OUTPUT_DIR=$scratch/output timeout "$release_deadline" "$clone/scripts/release.sh" \
  >"$scratch/out" 2>"$scratch/err" || status=$?
took=$((SECONDS - started))
echo "the release ended with status $status after $took s; its last words:"
tail -n 3 "$scratch/out" "$scratch/err"
[ "$status" -ne 124 ] || fail "the release still ran after $release_deadline s: a failed build did not end it"
[ "$status" -ne 0 ] || fail "the release passed with a build that failed"
grep -q "release: build-web.sh failed" "$scratch/err" || fail "the release did not name the build that failed"
grep -q "broke here on purpose" "$scratch/out" "$scratch/err" || fail "the failed build's log was not shown"
# Ended: gone, or a zombie left for init to collect. The release sends the
# signal and collects its own children; on a busy machine the stand-in may
# take a moment more to act on it.
ended() {
  local state
  state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) || return 0
  [ -z "$state" ] || [ "$state" = Z ]
}
if [ -s "$scratch/deb.pid" ]; then
  while read -r pid; do
    waited=0
    until ended "$pid"; do
      [ "$waited" -lt "$end_deadline" ] ||
        fail "the build beside it (pid $pid) still ran $end_deadline s after the release ended: $(ps -o pid,stat,args -p "$pid")"
      sleep 1
      waited=$((waited + 1))
    done
  done < "$scratch/deb.pid"
  echo "the package's build, begun beside it, was ended"
fi
[ ! -e "$scratch/others.started" ] || fail "builds began after one had failed: $(cat "$scratch/others.started")"
[ "$(cat "$scratch/deb.started" 2>/dev/null | wc -l)" -le 1 ] ||
  fail "package builds began after one had failed: $(cat "$scratch/deb.started")"
echo "a failed build ends the release, names itself and shows its log; no other build began after it"
