#!/usr/bin/env bash
# Prints the Debian mirror this machine's apt uses (its main archive, not the
# security one), from its sources in either format: deb822
# (/etc/apt/sources.list.d/*.sources) or one-line (/etc/apt/sources.list).
set -euo pipefail
mirror=
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  mirror=$(awk '$1 == "URIs:" { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$sources")
  [ -z "$mirror" ] || break
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\// && $i !~ /security/) { print $i; exit } }' \
           /etc/apt/sources.list)
fi
[ -n "$mirror" ] || { echo "debian-mirror: no Debian mirror found in this machine's apt sources" >&2; exit 1; }
echo "$mirror"
