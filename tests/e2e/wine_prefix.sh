#!/usr/bin/env bash
# Makes, or removes, the Wine prefix the Windows game is played in.
# Usage: wine_prefix.sh create|remove PREFIX
set -euo pipefail
# Wine's own words stay in the output: the test shows them when a step fails.
trap 'echo "wine_prefix: \"$BASH_COMMAND\" failed with status $? (line $LINENO)" >&2' ERR
action=$1 prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$action" in
  create)
    # A server still running for an earlier prefix here would write into it.
    if [ -d "$prefix" ]; then wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; fi
    rm -rf "$prefix"
    # wineboot needs no display; a server of its own keeps it from the tests'.
    wineboot --init
    # No window manager runs under the tests' Xvfb: with Wine drawing its own
    # frame, keys reach the game and closing does not wait for a manager.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    wineserver -w
    grep -q '"Managed"="N"' "$prefix/user.reg" || { echo "wine_prefix: the X11 setting did not stick" >&2; exit 1; }
    echo "Wine prefix ready in $prefix"
    ;;
  remove)
    if [ -d "$prefix" ]; then wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; fi
    rm -rf "$prefix"
    ;;
  *) echo "usage: $0 create|remove PREFIX" >&2; exit 2 ;;
esac
