#!/usr/bin/env bash
# Runs the picture fuzzer as a test: first every regression input once, then
# a bounded run from a scratch copy of the seed corpus.
# Usage: run_fuzzer.sh FUZZER SEEDS REGRESSIONS SECONDS
set -uo pipefail
fuzzer=$1 seeds=$2 regressions=$3 seconds=$4
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$seeds"/* "$corpus"/
# A picture may claim any size. The game then gets null from malloc and says
# "Out of memory"; the fuzzer must see the same, not stop at the request.
export ASAN_OPTIONS="allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
options=(-close_fd_mask=2 -rss_limit_mb=4096 -malloc_limit_mb=1048576 -use_value_profile=1
         -artifact_prefix="$corpus/crash-")

shopt -s nullglob
known=("$regressions"/*)
if [ ${#known[@]} -gt 0 ]; then
  "$fuzzer" "${options[@]}" "${known[@]}" > "$corpus/regressions.log" 2>&1 || {
    cat "$corpus/regressions.log"; echo "a regression input breaks the game again"; exit 1; }
  echo "${#known[@]} regression inputs: harmless"
fi

"$fuzzer" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$corpus" > "$corpus/fuzz.log" 2>&1
status=$?
grep -E 'stat::number_of_executed_units|^Done' "$corpus/fuzz.log"
if [ $status -ne 0 ]; then
  tail -n 80 "$corpus/fuzz.log"
  ls "$corpus"/crash-* 2>/dev/null
fi
exit $status
