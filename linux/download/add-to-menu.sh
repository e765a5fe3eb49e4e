#!/bin/sh
# Puts Dovrik: MORDAVEX in this user's desktop menu, started from the folder
# this script is in: mordavex.desktop, with that folder's path filled in.
# Moving the folder later needs this run again.
set -eu
here=$(cd "$(dirname "$0")" && pwd -P)
case "$here" in
  *[\"\`\$\\%]*|*"
"*)
    echo "add-to-menu: a menu entry cannot name this folder ($here): move it to a path without \" \` \$ \\ % or line breaks" >&2
    exit 1 ;;
esac
command="$here/mordavex"
case "$command" in *[[:space:]\'\>\<\~\|\&\;\*\?\#\(\)]*) command="\"$command\"" ;; esac
applications=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$applications"
entry="$applications/mordavex.desktop"
sed -e "s|^Exec=.*|Exec=$command\nPath=$here|" -e "s|^Icon=.*|Icon=$here/mordavex.png|" \
  "$here/mordavex.desktop" > "$entry.new"
mv "$entry.new" "$entry"
echo "Added to the menu: $entry"
