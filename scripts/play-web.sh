#!/usr/bin/env bash
# Builds the browser's game and serves dist/web/ (under MORDAVEX_OUTPUT_DIR
# when it is set, where the build writes it) on 127.0.0.1 only; open the
# address it prints. Ctrl+C stops the server. PORT picks the port (8000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A first build fetches and builds SDL for the browser and takes minutes: its progress shows.
echo "== building the page (scripts/build-web.sh); a first build takes minutes"
"$root/scripts/build-web.sh"
port=${PORT:-8000}
echo "Dovrik: MORDAVEX is at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "${MORDAVEX_OUTPUT_DIR:-$root}/dist/web"
