#!/bin/sh
# Prints the project's cache folder: $MORDAVEX_CACHE_DIR, else mordavex/
# under the user's cache folder. With "roots", where the Debian roots are
# kept: $MORDAVEX_ROOT_CACHE_DIR when it is set, else the same folder.
# Usage: cache-dir.sh [roots]
cache=${MORDAVEX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/mordavex}
if [ "${1:-}" = roots ]; then
  echo "${MORDAVEX_ROOT_CACHE_DIR:-$cache}"
else
  echo "$cache"
fi
