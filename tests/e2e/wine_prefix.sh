#!/usr/bin/env bash
# Makes the Wine prefix the Windows game is played in, copies it for one
# game, ends a prefix's Wine server, or removes a prefix.
# Usage: wine_prefix.sh create|end|remove PREFIX, or copy TEMPLATE PREFIX
set -euo pipefail
# Wine's own words stay in the output: the test shows them when a step fails.
trap 'echo "wine_prefix: \"$BASH_COMMAND\" failed with status $? (line $LINENO)" >&2' ERR
action=$1 prefix=${@: -1}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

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
    echo "Wine prefix ready in $prefix"
    ;;
  copy)
    # Each game starts a server of its own in a copy that no other game has
    # used: never one in a prefix whose server an earlier game just ended.
    template=$2
    [ -f "$template/system.reg" ] || { echo "wine_prefix: no prefix to copy in $template" >&2; exit 1; }
    rm -rf "$prefix"
    cp -a "$template" "$prefix"
    rm -f "$prefix/wineserver"
    ;;
  end)
    end_server
    ;;
  remove)
    end_server
    rm -rf "$prefix"
    ;;
  *) echo "usage: $0 create|end|remove PREFIX, or $0 copy TEMPLATE PREFIX" >&2; exit 2 ;;
esac
