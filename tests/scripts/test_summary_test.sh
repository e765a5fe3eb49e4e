#!/usr/bin/env bash
# The test command's last word lists every skipped test with its reason and
# every failed one with its suite, from all the suites' JUnit files, those
# of suites that did not run left out; the release check, which runs beside
# the suites, among them: run by a user who is not root, it says it skipped.
# Before that, it says where the time went: each part's, and the slowest
# tests, slowest first.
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

# Where the time went: each part as the command noted it, the slowest tests
# of every suite, slowest first, at most ten.
printf 'the build\t0\t20\nthe first suite\t20\t900\nthe soak\t900\t1030\n' > "$scratch/parts.tsv"
{
  echo '<testsuite name="Linux" tests="12">'
  for i in $(seq 1 12); do echo "  <testcase name=\"case$i\" status=\"run\" time=\"$i.5\"/>"; done
  echo '</testsuite>'
} > "$scratch/timed.xml"
python3 "$sources/tests/test_summary.py" --parts "$scratch/parts.tsv" "$scratch/timed.xml" > "$scratch/said"
cat "$scratch/said"
expected="== where the time went, in seconds since the command began:
  the build: 20 s (0-20)
  the first suite: 880 s (20-900)
  the soak: 130 s (900-1030)
== the 10 slowest tests:
     12.5 s  case12 ($(basename "$scratch"))
     11.5 s  case11 ($(basename "$scratch"))"
[ "$(head -n 7 "$scratch/said")" = "$expected" ] || fail "where the time went is not as expected:
$expected"
[ "$(grep -c ' s  case' "$scratch/said")" -eq 10 ] && ! grep -q ' s  case2 ' "$scratch/said" ||
  fail "the summary does not show the ten slowest tests alone"
echo "where the time went: each part, and the ten slowest tests"

# The release check, by a user who is not root (nobody, when this runs as
# root): its JUnit file lists it as skipped, and why. Nobody may not reach
# the checkout (under a private folder, say), so it runs a copy from here.
chmod go+x "$scratch"
mkdir -m 777 "$scratch/release"
install -m 755 "$sources/tests/release/reproducible.sh" "$scratch/release/reproducible.sh"
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env)
"${as_user[@]}" "$scratch/release/reproducible.sh" --junit "$scratch/release/junit.xml" "$scratch/release" \
  > "$scratch/release/said" || fail "the release check, not as root, failed: $(cat "$scratch/release/said")"
python3 "$sources/tests/test_summary.py" "$scratch/first.xml" "$scratch/release/junit.xml" > "$scratch/said"
cat "$scratch/said"
grep -qx "== 2 tests skipped:" "$scratch/said" &&
  grep -q "^  release_reproducible: the release builds .* it needs root$" "$scratch/said" ||
  fail "the summary does not list the release check as skipped, with its reason"
