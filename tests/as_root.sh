#!/bin/sh
# Runs a test's command that makes or enters a Debian root of its own
# (mmdebstrap, chroot), which only root can; for any other user it is
# skipped with CTest's skip code, saying why.
# Usage: as_root.sh COMMAND [ARGUMENT...]
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: $(basename "$1") makes or enters a Debian root of its own (mmdebstrap, chroot): it needs root"
  exit 77
fi
exec "$@"
