#!/usr/bin/env bash
# Prints the time every file of a build is dated: SOURCE_DATE_EPOCH when set,
# else the last commit's time, so that two builds of one commit match.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "$SOURCE_DATE_EPOCH"
elif git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" log -1 --format=%ct
else
  echo "source-date-epoch: no SOURCE_DATE_EPOCH and no git history to take a date from" >&2
  exit 1
fi
