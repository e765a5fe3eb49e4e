#!/usr/bin/env bash
# The test command's last word lists every skipped test with its reason and
# every failed one with its suite, from all the suites' JUnit files, those
# of suites that did not run left out; the release check, which runs beside
# the suites, among them: run by a user who is not root, it says it skipped.
# Usage: test_summary_test.sh SOURCES
set -euo pipefail
sources=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cat > "$scratch/first.xml" <<'XML'
<testsuite name="Linux" tests="3" failures="1" skipped="1">
  <testcase name="classic.PlayedGame.WindowAndFirstFrame" status="run"/>
  <testcase name="web.Player/EndedGame.CloseRequest" status="notrun">
    <skipped message="Disabled"/><system-out>scenarios_test.cpp:150: Skipped
web has no close request to send
</system-out></testcase>
  <testcase name="wine.Windows/Installer.IntoItsDefaultFolder" status="fail">
    <failure message="Failed"/></testcase>
</testsuite>
XML
cat > "$scratch/sanitized.xml" <<'XML'
<testsuite name="Linux" tests="1" failures="1">
  <testcase name="Harness/SplitOutput.Wine" status="fail"><failure message="Failed"/></testcase>
</testsuite>
XML
python3 "$sources/tests/test_summary.py" "$scratch/first.xml" "$scratch/never-ran.xml" "$scratch/sanitized.xml" \
  > "$scratch/said"
cat "$scratch/said"
expected="== 1 tests skipped:
  web.Player/EndedGame.CloseRequest: web has no close request to send
== 2 tests failed:
  wine.Windows/Installer.IntoItsDefaultFolder (in $scratch/first.xml)
  Harness/SplitOutput.Wine (in $scratch/sanitized.xml)"
[ "$(cat "$scratch/said")" = "$expected" ] || fail "the summary is not as expected:
$expected"
echo "the suites' files: summed up as expected"

# The release check, by a user who is not root (nobody, when this runs as
# root): its JUnit file lists it as skipped, and why.
chmod go+x "$scratch"
mkdir -m 777 "$scratch/release"
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env)
"${as_user[@]}" "$sources/tests/release/reproducible.sh" --junit "$scratch/release/junit.xml" "$sources" \
  > "$scratch/release/said" || fail "the release check, not as root, failed: $(cat "$scratch/release/said")"
python3 "$sources/tests/test_summary.py" "$scratch/first.xml" "$scratch/release/junit.xml" > "$scratch/said"
cat "$scratch/said"
grep -qx "== 2 tests skipped:" "$scratch/said" &&
  grep -q "^  release_reproducible: the release builds .* it needs root$" "$scratch/said" ||
  fail "the summary does not list the release check as skipped, with its reason"
