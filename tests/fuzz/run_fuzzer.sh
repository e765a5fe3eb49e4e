#!/usr/bin/env bash
# Runs the picture fuzzer as a test: first every regression input once, then
# a bounded run from a scratch copy of the seed corpus. An input that breaks
# the game is kept in CRASHES, named and shown in hex, to reproduce with
# `FUZZER INPUT` and to add to the regressions.
# Usage: run_fuzzer.sh FUZZER SEEDS REGRESSIONS SECONDS CRASHES
set -euo pipefail
fuzzer=$1 seeds=$2 regressions=$3 seconds=$4 crashes=$5
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
crashes="$crashes/$(date +%Y%m%d-%H%M%S)-$$"  # each run's own, so no earlier one is lost
mkdir -p "$crashes"
cp "$seeds"/* "$corpus"/
# A picture may claim any size. The game then gets null from malloc and says
# "Out of memory"; the fuzzer must see the same, not stop at the request.
export ASAN_OPTIONS="allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# One seed, so that a run explores the same inputs each time and a failure is
# the game's, not the draw's; MORDAVEX_FUZZ_SEED explores elsewhere.
seed=${MORDAVEX_FUZZ_SEED:-20261212}
echo "seed: $seed"
options=(-seed="$seed" -close_fd_mask=2 -rss_limit_mb=4096 -malloc_limit_mb=1048576 -use_value_profile=1
         -artifact_prefix="$crashes/")

shopt -s nullglob
known=("$regressions"/*)
if [ ${#known[@]} -gt 0 ]; then
  "$fuzzer" "${options[@]}" "${known[@]}" > "$corpus/regressions.log" 2>&1 || {
    cat "$corpus/regressions.log"; echo "a regression input breaks the game again"; exit 1; }
  echo "${#known[@]} regression inputs: harmless"
fi

status=0
"$fuzzer" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$corpus" > "$corpus/fuzz.log" 2>&1 ||
  status=$?
grep -E 'stat::number_of_executed_units|^Done' "$corpus/fuzz.log" || echo "the fuzzer printed no final stats"
if [ $status -ne 0 ]; then
  tail -n 80 "$corpus/fuzz.log"
  found=("$crashes"/*)
  for input in "${found[@]}"; do
    echo "kept: $input"
    od -A x -t x1z -v "$input" | head -n 40
  done
  [ ${#found[@]} -gt 0 ] || echo "the fuzzer failed, and wrote no input that breaks the game"
fi
exit $status
