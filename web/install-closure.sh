#!/usr/bin/env bash
# Installs the Closure compiler, which shrinks the page's JavaScript, from
# the npm registry as web/closure/'s lockfile pins it (each package by its
# checksum), once for each lockfile, Node and npm, into the project's cache
# beside the Debian roots, which are fetched by their checksums too
# (scripts/cache-dir.sh roots); prints the compiler's command.
# Usage: install-closure.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../scripts"
cache=$("$scripts/cache-dir.sh" roots)
recipe=$( (cat "$0" "$here/closure/package.json" "$here/closure/package-lock.json"; uname -m; node --version
           npm --version) | sha256sum | cut -c1-12)
. "$scripts/cache-slot.sh"
cache_slot "$cache/closure-compiler" "$recipe" node_modules/.bin/google-closure-compiler
entry=$cache_prefix
mkdir -p "$entry.partial"
cp "$here/closure/package.json" "$here/closure/package-lock.json" "$entry.partial/"
(cd "$entry.partial" && npm ci --no-audit --no-fund --loglevel=error) >&2
mv "$entry.partial" "$entry"
touch "$entry/.complete"
echo "$entry/node_modules/.bin/google-closure-compiler"
