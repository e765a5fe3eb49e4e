#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the whole suite
# on a normal build, a minute of the picture fuzzer, the tests of what that
# build makes again built with AddressSanitizer and UndefinedBehaviorSanitizer, and the release
# of the last commit built twice, which must give the same bytes. The suite
# builds each platform's game with its build script first (a CTest fixture)
# and plays it end to end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh" test

echo "== build and run every test"
build="$root/build-test"
cmake -S "$root" -B "$build" -DMORDAVEX_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

echo "== the picture fuzzer, for a minute"
fuzz="$root/build-fuzz"
cmake -S "$root" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++ -DMORDAVEX_FUZZ=ON -DMORDAVEX_BUILD_TESTS=OFF
cmake --build "$fuzz" -j "$jobs" --target fuzz_picture
ctest --test-dir "$fuzz" --output-on-failure

echo "== every test of what this build makes, again built with AddressSanitizer and UndefinedBehaviorSanitizer"
sanitized="$root/build-sanitize"
cmake -S "$root" -B "$sanitized" -DMORDAVEX_BUILD_TESTS=ON -DMORDAVEX_SANITIZE=ON
cmake --build "$sanitized" -j "$jobs"
# The Windows exe, the page, the packages and the games of other
# architectures and releases come from their own build scripts, never with
# the sanitizers: the first suite has played them already.
not_sanitized='^(wine|web|firefox|webkit|arm64|debian13)[._]|_build$|^debian_package|^web_page_names_no_build_folder$'
ctest --test-dir "$sanitized" --output-on-failure -j "$jobs" -E "$not_sanitized"

echo "== the release of the last commit, built twice: the same bytes"
"$root/tests/release/reproducible.sh" "$root"
