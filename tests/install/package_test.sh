#!/usr/bin/env bash
# Builds the Debian package and checks what it holds and what it depends on;
# as root, also asks apt whether it would install here.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch" >/dev/null) || fail "cpack could not build the package"
package=$(ls "$scratch"/mordavex_*.deb)
echo "built $(basename "$package")"

dpkg-deb -c "$package" | awk '{print $6}' > "$scratch/files"
for file in ./usr/games/mordavex ./usr/share/games/mordavex/img/backround.bmp \
            ./usr/share/games/mordavex/img/arm.bmp ./usr/share/games/mordavex/img/head.bmp \
            ./usr/share/games/mordavex/img/table.bmp ./usr/share/games/mordavex/img/table_smashed.bmp \
            ./usr/share/applications/mordavex.desktop ./usr/share/icons/hicolor/64x64/apps/mordavex.png \
            ./usr/share/man/man6/mordavex.6; do
  grep -qx "$file" "$scratch/files" || fail "the package lacks $file"
done
if grep -vE '/$' "$scratch/files" | grep -vqE '^\./usr/(games|share/(games/mordavex|applications|icons|man))/'; then
  fail "the package holds something else: $(grep -vE '/$' "$scratch/files" | grep -vE '^\./usr/(games|share/(games/mordavex|applications|icons|man))/')"
fi

depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libsdl1.2debian (>= 1.2.15)' || fail "no dependency on SDL 1.2"
dpkg-deb -x "$package" "$scratch/root"
grep -qx 'Exec=/usr/games/mordavex' "$scratch/root/usr/share/applications/mordavex.desktop" || fail "Exec is not /usr/games/mordavex"
grep -qx 'Path=/usr/share/games/mordavex' "$scratch/root/usr/share/applications/mordavex.desktop" || fail "Path is not the data folder"

# Either SDL 1.2 satisfies the dependency: classic's runtime, or the compat shim.
if [ "$(id -u)" -eq 0 ]; then
  for runtime in libsdl1.2debian libsdl1.2-compat-shim; do
    apt-cache show "$runtime" >/dev/null 2>&1 || continue
    apt-get install --simulate -q "$package" "$runtime" >"$scratch/apt.log" 2>&1 || {
      cat "$scratch/apt.log"; fail "apt would not install the package with $runtime"; }
    echo "apt: installable with $runtime"
  done
fi
echo "package: as it should be"
