#!/usr/bin/env bash
# The service worker lists every file of the page, whatever its name: one
# with a space, a quote, an ampersand, a bar or a backslash is fetched by
# its own name and ends no JavaScript string early; the licence texts stay out.
# Usage: service_worker_names_test.sh
set -euo pipefail
sources=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
page="$scratch/a page's folder"
mkdir "$page"
names=("index.html" "a b.png" "it's.js" 'x&y|z\w.wasm' 'say "hi".data')
for name in "${names[@]}" COPYING.txt; do echo "$name" > "$page/$name"; done
"$sources/web/write-service-worker.sh" "$page"
listed=$(node -e '
const src = require("fs").readFileSync(process.argv[1], "utf8");
const files = new Function("self", src + "; return FILES;")({ addEventListener() {} });
for (const file of files) console.log(decodeURIComponent(file));
' "$page/service-worker.js")
expected=$(printf '%s\n' ./ "${names[@]}" | LC_ALL=C sort)
if [ "$(echo "$listed" | LC_ALL=C sort)" != "$expected" ]; then
  echo "FAIL: the service worker lists:"; echo "$listed"
  echo "where the page holds:"; echo "$expected"
  exit 1
fi
echo "the service worker lists every file by its own name: ${names[*]}"
