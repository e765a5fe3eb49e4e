#!/usr/bin/env bash
# Makes the Wine prefix the Windows game is played in, copies it for one
# game, ends a prefix's Wine server, or removes a prefix.
# Usage: wine_prefix.sh create|end|remove PREFIX, or copy TEMPLATE PREFIX
#
# A prefix is some 700 MB, nearly all of it Windows' libraries, which Wine
# reads and never writes once the prefix is made. A game's copy links
# those files instead of writing them anew, 70 copies a run; the registry,
# which every game's server writes, is its own. So that a game writing
# into a linked file cannot go unseen, removing the prefix that was copied
# fails if any of its files changed after it was made.
set -euo pipefail
# Wine's own words stay in the output: the test shows them when a step fails.
trap 'echo "wine_prefix: \"$BASH_COMMAND\" failed with status $? (line $LINENO)" >&2' ERR
# As launcher_wine.cpp starts Wine: with its addresses unrandomized, so that
# no process of it finds its heap where Wine maps its shared data.
(( 0x$(cat /proc/self/personality) & 0x0040000 )) || exec setarch -R "$0" "$@"
action=$1 prefix=${@: -1}
made=$prefix.made  # when the prefix was made, outside it
# No Mono or Gecko to offer to install, and no menu entries written into the
# user's home for the shortcuts an installer makes (winemenubuilder).
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Debian's Wine keeps each prefix's server socket in a folder of its own
# under TMPDIR and names it in PREFIX/wineserver; the server leaves it behind.
end_server() {
  [ -d "$prefix" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w
  if [ -f "$prefix/wineserver" ]; then
    server_folder=$(cat "$prefix/wineserver")
    case "$server_folder" in wine-*) rm -rf "${TMPDIR:-/tmp}/$server_folder" ;; esac
  fi
}

case "$action" in
  create)
    # A server still running for an earlier prefix here would write into it.
    end_server
    # An earlier run's mark would date a prefix this one failed to make.
    rm -f "$made"
    rm -rf "$prefix"
    # Wine makes the prefix itself, but not the folders it lies in.
    mkdir -p "$(dirname "$prefix")"
    # wineboot needs no display; a server of its own keeps it from the tests'.
    wineboot --init
    # No window manager runs under the tests' Xvfb: with Wine drawing its own
    # frame, keys reach the game and closing does not wait for a manager.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    wineserver -w
    grep -q '"Managed"="N"' "$prefix/user.reg" || { echo "wine_prefix: the X11 setting did not stick" >&2; exit 1; }
    touch "$made"
    echo "Wine prefix ready in $prefix"
    ;;
  copy)
    # Each game starts a server of its own in a copy that no other game has
    # used: never one in a prefix whose server an earlier game just ended.
    template=$2
    [ -f "$template/system.reg" ] || { echo "wine_prefix: no prefix to copy in $template" >&2; exit 1; }
    rm -rf "$prefix"
    # Links reach only within one file system: a /tmp of its own gets copies.
    if [ "$(stat -c %d "$template")" = "$(stat -c %d "$(dirname "$prefix")")" ]; then
      cp -al "$template" "$prefix"
    else
      cp -a "$template" "$prefix"
    fi
    rm -f "$prefix/wineserver"
    for registry in "$prefix"/*.reg; do
      cp -p "$registry" "$registry.copy"
      mv "$registry.copy" "$registry"
    done
    ;;
  end)
    end_server
    ;;
  remove)
    # Looked at before its server is ended, which writes a file of its own.
    if [ -f "$made" ]; then
      changed=$(find "$prefix" ! -type d -newer "$made")
      if [ -n "$changed" ]; then
        echo "wine_prefix: a game changed files of the prefix its copies link to, after it was made:" >&2
        head -5 <<< "$changed" >&2
        exit 1
      fi
    fi
    end_server
    rm -rf "$prefix" "$made"
    ;;
  *) echo "usage: $0 create|end|remove PREFIX, or $0 copy TEMPLATE PREFIX" >&2; exit 2 ;;
esac
