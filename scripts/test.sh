#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test (as root, or as
# a user with sudo: the Debian roots and the install tests need root): it
# builds the tests, the picture fuzzer and the tests of what that build makes
# with AddressSanitizer and UndefinedBehaviorSanitizer; runs the whole suite
# on the normal build, with the soak of each build beside it, and a minute
# of the fuzzer and the other sanitized tests beside it once those (and the
# release's second build) have ended. Where the tree
# is its last commit (as in CI), the suite's first test builds the release
# of that commit, every platform plays the release's own files end to end,
# and a second build of the release, which must give the same bytes, runs
# beside the suite once the first is whole; elsewhere each platform's build
# script builds what the tree holds first (a CTest fixture), and the release
# of the last commit is built twice after the suite, to be compared. Every
# suite runs whatever an earlier one did; the command ends by listing every
# skipped and failed test, and fails if any suite did.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# The first suite's tests wait for frames, windows, browsers and mirrors
# between their work: twice as many tests as there are cores keep the
# cores busy, a load the suite is shown to hold (docs/testing.md).
suite_jobs=$((jobs * 2))
"$root/scripts/install-deps.sh" test

# Every suite's JUnit file; whatever happens, the command ends by listing
# what each skipped and why.
build="$root/build-test" fuzz="$root/build-fuzz" sanitized="$root/build-sanitize"
junit=("$build/junit.xml" "$build/junit-soak.xml" "$fuzz/junit.xml" "$sanitized/junit.xml"
       "$sanitized/junit-soak.xml" "$build/junit-release.xml")
# Each part's wall time, as PART BEGAN ENDED lines in seconds since the
# command started, which the summary shows with the slowest tests.
parts="$build/parts.tsv"
mkdir -p "$build"
rm -f "${junit[@]}" "$parts"
trap 'part "in all" 0; python3 "$root/tests/test_summary.py" --parts "$parts" "${junit[@]}"' EXIT
# part NAME BEGAN: NAME took from BEGAN until now.
part() { printf '%s\t%s\t%s\n' "$1" "$2" "$SECONDS" >>"$parts"; }

# dist/ belongs to the build scripts run by hand and to the release: the
# tests build into their own trees and must leave it byte for byte as it is.
dist_files() {
  [ -d "$root/dist" ] || return 0
  (cd "$root" && find dist -type f -print0 | sort -z | xargs -0r sha256sum)
}
dist_before=$(dist_files)

# The test trees compile through ccache: a machine that ran the tests before
# compiles again only what changed, from whichever clone.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
through_ccache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Ninja runs none of make's per-target cmake calls: a tree whose objects
# ccache holds builds in about 14 s rather than 19. A tree made before with
# another generator keeps it.
generator() {  # TREE
  local cached
  cached=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null || true)
  echo "${cached:-Ninja}"
}

# Each part says when it began, in seconds since the command started.
at() { echo "(at $SECONDS s)"; }

failed=()
# The rest side by side with what runs in the foreground: the soaks and the
# fuzzer take their minutes whatever else runs, and mostly wait; the second
# release build compares bytes once the first suite has built the first.
# Each writes its own log, shown whole once all have ended.
logs="$build/beside"
rm -rf "$logs"
mkdir -p "$logs"
steps=(soak sanitized_soak fuzzer sanitized release)
declare -A title=(
  [soak]="the soak: minutes of random play"
  [sanitized_soak]="the soak again, built with AddressSanitizer and UndefinedBehaviorSanitizer"
  [fuzzer]="the picture fuzzer, for a minute"
  [sanitized]="every test of what this build makes, built with AddressSanitizer and UndefinedBehaviorSanitizer"
  [release]="the release of the last commit, built twice: the same bytes")
declare -A pid began_at
declare -A part_name=([soak]="the soak" [sanitized_soak]="the sanitized soak" [fuzzer]="the fuzzer"
                      [sanitized]="the sanitizer suite"
                      [release]="the release, built twice")
# Each in a session of its own, so that an interrupted command ends them
# with all they started: a shell's background commands ignore Ctrl+C. Each
# notes when it ended (STEP.ended, the epoch's seconds), which the loop that
# waits for them, one after the other, cannot tell, and how (STEP.status):
# in a run of tens of thousands of processes, `wait` once answered "not a
# child of this shell" (status 127) for both soaks, which had passed long
# before, so the loop waits for a step's session to end and reads that.
beside() {  # STEP COMMAND...
  local step=$1
  shift
  began_at[$step]=$SECONDS
  rm -f "$logs/$step.ended" "$logs/$step.status"
  # Each file is whole once it has its name.
  setsid bash -c '"${@:3}"; status=$?; date +%s >"$1.partial" && mv "$1.partial" "$1";
                  echo "$status" >"$2.partial" && mv "$2.partial" "$2"; exit "$status"' \
    beside "$logs/$step.ended" "$logs/$step.status" "$@" >"$logs/$step" 2>&1 &
  pid[$step]=$!
}
started_epoch=$(( $(date +%s) - SECONDS ))
end_beside() {
  local step
  for step in "${!pid[@]}"; do kill -TERM -- "-${pid[$step]}" 2>/dev/null || true; done
}
trap 'echo "test: interrupted; ending the suites that ran beside"; end_beside; exit 130' INT
trap 'end_beside; exit 143' TERM

# The tests play the release's own files where the release can be built:
# a tree that is its last commit, and root for its Debian roots.
release_first=()
if [ -z "$(git -C "$root" status --porcelain 2>/dev/null || echo dirty)" ] && [ "$(id -u)" -eq 0 ]; then
  export MORDAVEX_TEST_RELEASE=yes
  release_first=(--first "$build/tests/output")
  part_name[release]="the release's second build"
  echo "== the tree is its last commit: the suite builds its release first, and plays its files;"
  echo "   the release's second build begins beside the suite once the first is whole"
else
  unset MORDAVEX_TEST_RELEASE
  echo "== the suite plays what the tree holds; the release of the last commit is built twice after it"
fi

echo "== build every test, the fuzzer, and every test again with AddressSanitizer and UndefinedBehaviorSanitizer $(at)"
began=$SECONDS
built=no
if cmake -S "$root" -B "$build" -G "$(generator "$build")" -DMORDAVEX_BUILD_TESTS=ON "${through_ccache[@]}" &&
   cmake --build "$build" -j "$jobs"; then
  part "the build" "$began"
  built=yes
else
  failed+=("the suite's build")
fi
# Built before the first suite, so that the sanitized soak plays its
# minutes beside it rather than after everything else.
began=$SECONDS
sanitizers_built=no
if cmake -S "$root" -B "$fuzz" -G "$(generator "$fuzz")" -DCMAKE_CXX_COMPILER=clang++ -DMORDAVEX_FUZZ=ON -DMORDAVEX_BUILD_TESTS=OFF \
     "${through_ccache[@]}" &&
   cmake --build "$fuzz" -j "$jobs" --target fuzz_picture &&
   cmake -S "$root" -B "$sanitized" -G "$(generator "$sanitized")" -DMORDAVEX_BUILD_TESTS=ON -DMORDAVEX_SANITIZE=ON "${through_ccache[@]}" &&
   cmake --build "$sanitized" -j "$jobs"; then
  part "the fuzzer's and the sanitizers' builds" "$began"
  sanitizers_built=yes
else
  failed+=("the fuzzer's and the sanitizers' builds")
fi

if [ "$sanitizers_built" = yes ]; then
  beside sanitized_soak ctest --test-dir "$sanitized" --output-on-failure -R '^soak$' \
    --output-junit "$sanitized/junit-soak.xml"
fi
release_check=("$root/tests/release/reproducible.sh" --junit "$build/junit-release.xml" "${release_first[@]}" "$root")
# Where the suite builds the release first, the second build begins as soon
# as that one is whole (its output names this commit), beside the rest of
# the suite, so that the command does not end on it alone; or once the
# suite has ended without it, to say so. It notes when it began
# (release.began).
suite_ended="$logs/first-suite.ended"
if [ "$built" = yes ] && [ ${#release_first[@]} -gt 0 ]; then
  commit=$(git -C "$root" rev-parse HEAD)
  beside release bash -c 'made=; until { read -r made <"$1"; } 2>/dev/null; [ "$made" = "$2" ] || [ -e "$3" ]; do
                            sleep 1
                          done
                          date +%s >"$4"; exec "${@:5}"' \
    wait_for_release "$build/tests/output/release.commit" "$commit" "$suite_ended" "$logs/release.began" \
    "${release_check[@]}"
fi
# The fuzzer and the sanitizer suite: the Windows exe, the page, the
# packages and the games of other architectures and releases come from their
# own build scripts, never with the sanitizers: the first suite plays them.
# The test tree names their tests (own_build.regex, and the label own_build);
# the builds and Wine's prefixes have labels of their own. The scripts' own
# checks run nothing this build compiles: the first suite runs them.
not_sanitized_labels='^(build|own_build|wine|scripts)$'
# Each waits until every file named is there, or the first suite has ended,
# then notes when it began (STEP.began) and runs its command.
sanitized_steps() {  # WAIT_FOR...
  local wait_for=("$@")
  # bash -c "$waiting_step" SUITE_ENDED BEGAN COUNT WAIT_FOR... COMMAND...
  local waiting_step='count=$2
    for file in "${@:3:count}"; do
      until [ -e "$file" ] || [ -e "$0" ]; do sleep 1; done
    done
    date +%s >"$1" && exec "${@:count+3}"'
  beside fuzzer bash -c "$waiting_step" "$suite_ended" "$logs/fuzzer.began" ${#wait_for[@]} "${wait_for[@]}" \
    ctest --test-dir "$fuzz" --output-on-failure --output-junit "$fuzz/junit.xml"
  beside sanitized bash -c "$waiting_step" "$suite_ended" "$logs/sanitized.began" ${#wait_for[@]} "${wait_for[@]}" \
    ctest --test-dir "$sanitized" --output-on-failure -j "$jobs" \
    -LE "$not_sanitized_labels" -E "$(cat "$sanitized/tests/own_build.regex")|^soak$" \
    --output-junit "$sanitized/junit.xml"
}

if [ "$built" = yes ]; then
  echo "== run every test, both soaks beside them $(at)"
  beside soak ctest --test-dir "$build" --output-on-failure -R '^soak$' --output-junit "$build/junit-soak.xml"
  # The fuzzer and the sanitizer suite run beside the first suite too, once
  # what began beside it has ended, so that the command does not end on
  # them alone (their last tests leave cores idle), nor pile them onto the
  # soaks and the release's second build.
  if [ "$sanitizers_built" = yes ]; then
    waits=("$logs/soak.ended")
    [ -z "${pid[sanitized_soak]:-}" ] || waits+=("$logs/sanitized_soak.ended")
    [ -z "${pid[release]:-}" ] || waits+=("$logs/release.ended")
    echo "== the fuzzer and the sanitizer suite begin beside it once the soaks$([ -z "${pid[release]:-}" ] || echo " and the release's second build") have ended"
    sanitized_steps "${waits[@]}"
  fi
  began=$SECONDS
  status=0
  ctest --test-dir "$build" --output-on-failure -j "$suite_jobs" -E '^soak$' --output-junit "$build/junit.xml" ||
    status=$?
  part "the first suite" "$began"
  touch "$suite_ended"
  [ "$status" -eq 0 ] || failed+=("the suite (status $status)")
fi
unset MORDAVEX_TEST_RELEASE

if [ -z "${pid[release]:-}" ]; then
  echo "== the release's second build begins $(at)"
  beside release "${release_check[@]}"
fi

# Without a first suite to run beside, they begin now.
if [ "$sanitizers_built" = yes ] && [ -z "${pid[sanitized]:-}" ]; then
  echo "== the fuzzer and the sanitizer suite begin $(at)"
  sanitized_steps
fi
for step in "${steps[@]}"; do
  [ -n "${pid[$step]:-}" ] || continue
  wait "${pid[$step]}" ||
    while [ ! -e "$logs/$step.status" ] && kill -0 -- "-${pid[$step]}" 2>/dev/null; do sleep 1; done
  status=$(cat "$logs/$step.status" 2>/dev/null || echo "none: it ended before it could say")
  ended=$SECONDS
  [ ! -s "$logs/$step.ended" ] || ended=$(( $(cat "$logs/$step.ended") - started_epoch ))
  step_began=${began_at[$step]}
  [ ! -s "$logs/$step.began" ] || step_began=$(( $(cat "$logs/$step.began") - started_epoch ))
  printf '%s\t%s\t%s\n' "${part_name[$step]}" "$step_began" "$ended" >>"$parts"
  echo "== ${title[$step]}, ended by $(at)"
  cat "$logs/$step"
  [ "$status" = 0 ] || failed+=("$step (status $status)")
done

echo "== dist/ as the tests found it"
if [ "$(dist_files)" != "$dist_before" ]; then
  diff <(echo "$dist_before") <(dist_files) || true
  echo "test: the tests changed dist/ (above), which belongs to the build scripts and the release" >&2
  failed+=("dist/ left as it was")
elif [ -f "$root/dist/SHA256SUMS" ]; then
  if (cd "$root/dist" && sha256sum --check --quiet SHA256SUMS); then
    echo "dist/ untouched, and its SHA256SUMS still true"
  else
    failed+=("dist/SHA256SUMS still true")
  fi
else
  echo "dist/ untouched ($(echo -n "$dist_before" | grep -c . || true) files)"
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "test: failed: ${failed[*]} (their output is above)" >&2
  exit 1
fi
