#!/usr/bin/env bash
# Writes FOLDER/service-worker.js for the page in FOLDER: it caches every
# file there but the licence texts (for whoever hosts the page, not for
# play), under a name made of the release's version and a hash of the
# files, so that each build's page replaces the last one's.
# Usage: write-service-worker.sh FOLDER
set -euo pipefail
folder=$1
web=$(cd "$(dirname "$0")" && pwd)
version=$("$web/../scripts/version.sh")
cd "$folder"
# The tests write a service worker for every page they serve, so this runs
# as few programs as it can: the folder's plain files (hidden ones too, no
# links), in bytewise order, from the shell's own globbing.
files=()
shopt -s dotglob nullglob
LC_ALL=C
for file in *; do
  [[ -f $file && ! -L $file ]] || continue
  case "$file" in service-worker.js | *.txt) ;; *) files+=("$file") ;; esac
done
build=$(sha256sum -- "${files[@]}" | sha256sum)
build=${build:0:12}
# Each name as the URL path that fetches it, quoted for JavaScript: percent-
# encoding leaves only letters, digits and -._~%, so no name can end the
# string, and sed takes the list as it is. The folder itself too: a static
# host answers it with index.html. Byte by byte, into `quoted`.
url_quote() {
  local name=$1 c i
  quoted=
  for ((i = 0; i < ${#name}; i++)); do
    c=${name:i:1}
    case "$c" in
      [A-Za-z0-9._~-]) quoted+=$c ;;
      *) printf -v c '%%%02X' "'$c"; quoted+=$c ;;
    esac
  done
}
list="'./'"
for file in "${files[@]}"; do
  url_quote "$file"
  list+=", '$quoted'"
done
sed -e "s|@VERSION@|$version|" -e "s|@BUILD@|$build|" -e "s|@FILES@|$list|" "$web/service-worker.js.in" > service-worker.js
