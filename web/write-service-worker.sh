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
files=$(LC_ALL=C ls | grep -vx -e 'service-worker.js' -e '.*\.txt')
build=$(sha256sum $files | sha256sum | cut -c1-12)
# The folder itself too: a static host answers it with index.html.
list="'./'"
for file in $files; do list="$list, '$file'"; done
sed -e "s|@VERSION@|$version|" -e "s|@BUILD@|$build|" -e "s|@FILES@|$list|" "$web/service-worker.js.in" > service-worker.js
