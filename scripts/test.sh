#!/usr/bin/env bash
# Installs what is missing, builds every platform's game, then builds and runs
# every test: the whole suite on a normal build, a minute of the picture
# fuzzer, and the whole suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer. The end-to-end suite plays each platform's game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh" test

echo "== the Windows game, its zip and its installer (played under Wine below)"
"$root/scripts/build-windows.sh"
windows_game=(-DMORDAVEX_WINDOWS_GAME="$root/build-windows/mordavex.exe")

echo "== the Debian packages (checked and installed below)"
"$root/scripts/build-deb.sh"

echo "== the browser's game (played in headless Chromium below)"
"$root/scripts/build-web.sh"

echo "== build and run every test"
build="$root/build-test"
cmake -S "$root" -B "$build" -DMORDAVEX_BUILD_TESTS=ON "${windows_game[@]}"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

echo "== the picture fuzzer, for a minute"
fuzz="$root/build-fuzz"
cmake -S "$root" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++ -DMORDAVEX_FUZZ=ON -DMORDAVEX_BUILD_TESTS=OFF
cmake --build "$fuzz" -j "$jobs" --target fuzz_picture
ctest --test-dir "$fuzz" --output-on-failure

echo "== every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer"
sanitized="$root/build-sanitize"
cmake -S "$root" -B "$sanitized" -DMORDAVEX_BUILD_TESTS=ON -DMORDAVEX_SANITIZE=ON "${windows_game[@]}"
cmake --build "$sanitized" -j "$jobs"
ctest --test-dir "$sanitized" --output-on-failure -j "$jobs"
