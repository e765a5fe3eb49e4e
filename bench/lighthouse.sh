#!/usr/bin/env bash
# A phone's first visit by Lighthouse, the audit in Chromium's DevTools: its
# default mobile run (a mid-range phone, slow 4G, the CPU slowed four times)
# of dist/web/ on this machine's Chromium, three times behind a host that
# compresses nothing and three times behind one that gzips, as most do.
# Prints the median of each: the four scores, the metrics and the bytes
# sent. Lighthouse comes from npm, pinned with its lockfile (bench/lighthouse/).
# A benchmark, not a test: the scores vary from run to run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${MORDAVEX_LIGHTHOUSE_RUNS:-3}
"$root/scripts/install-deps.sh" bench-web
"$root/scripts/build-web.sh" >/dev/null
command -v npm >/dev/null || { echo "lighthouse: no npm here: Lighthouse comes from the npm registry" >&2; exit 1; }
(cd "$root/bench/lighthouse" && npm ci --no-audit --no-fund --silent)
lighthouse="$root/bench/lighthouse/node_modules/.bin/lighthouse"
export CHROME_PATH=${CHROME_PATH:-/usr/bin/chromium}

work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

echo "Lighthouse $("$lighthouse" --version), $("$CHROME_PATH" --version 2>/dev/null), mobile, median of $runs runs"
for host in plain gzip; do
  options=()
  [ "$host" = plain ] || options=(--gzip)
  python3 "$root/tests/e2e/file_server.py" "$root/dist/web" "${options[@]}" >"$work/server" &
  server=$!
  until grep -q 'port' "$work/server" 2>/dev/null; do sleep 0.1; done
  port=$(sed -n 's/.* port \([0-9]*\)$/\1/p' "$work/server")
  for run in $(seq "$runs"); do
    # A fresh profile each run: every run is a first visit.
    "$lighthouse" "http://127.0.0.1:$port/index.html" --quiet --output=json --output-path="$work/$host-$run.json" \
      --chrome-flags="--headless=new --no-sandbox --user-data-dir=$work/profile-$host-$run" >/dev/null
  done
  kill "$server"; wait "$server" 2>/dev/null || true; server=
  [ -z "${MORDAVEX_LIGHTHOUSE_KEEP:-}" ] || cp "$work"/"$host"-*.json "$MORDAVEX_LIGHTHOUSE_KEEP"/
  python3 - "$host" "$work"/"$host"-*.json <<'PY'
import json, statistics, sys
host, reports = sys.argv[1], [json.load(open(path)) for path in sys.argv[2:]]
def median(values): return statistics.median(values)
title = {'plain': 'a host that compresses nothing', 'gzip': 'a host that gzips'}[host]
print(f"\nBehind {title}:")
for key in ['performance', 'accessibility', 'best-practices', 'seo']:
    scores = [round(r['categories'][key]['score'] * 100) for r in reports]
    print(f"  {reports[0]['categories'][key]['title']:<26} {median(scores):>6g}      ({', '.join(map(str, scores))})")
metrics = [('Total Blocking Time', 'total-blocking-time', 'ms', 1), ('Cumulative Layout Shift', 'cumulative-layout-shift', '', 1),
           ('Largest Contentful Paint', 'largest-contentful-paint', 's', 1000),
           ('First Contentful Paint', 'first-contentful-paint', 's', 1000), ('Time to Interactive', 'interactive', 's', 1000),
           ('Speed Index', 'speed-index', 's', 1000), ('bytes over the wire', 'total-byte-weight', 'KiB', 1024)]
for title, key, unit, scale in metrics:
    values = [r['audits'][key]['numericValue'] / scale for r in reports]
    shown = ', '.join(f"{v:.4g}" for v in values)
    print(f"  {title:<26} {median(values):>6.4g} {unit:<4} ({shown})")
failed = sorted({r['audits'][a]['title'] for r in reports for c in r['categories'].values()
                 for a in (ref['id'] for ref in c['auditRefs'] if ref.get('weight', 0) > 0)
                 if r['audits'][a].get('score') is not None and r['audits'][a]['score'] < 0.9})
if failed:
    print("  audits that scored under 90 in a run: " + "; ".join(failed))
PY
done
