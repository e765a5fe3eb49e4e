#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test (as root, or as
# a user with sudo: the Debian roots and the install tests need root): the whole suite
# on a normal build, a minute of the picture fuzzer, the tests of what that
# build makes again built with AddressSanitizer and UndefinedBehaviorSanitizer, and the release
# of the last commit built twice, which must give the same bytes. The suite
# builds each platform's game with its build script first (a CTest fixture)
# and plays it end to end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh" test

# Every suite's JUnit file; whatever happens, the command ends by listing
# what each skipped and why.
build="$root/build-test" fuzz="$root/build-fuzz" sanitized="$root/build-sanitize"
junit=("$build/junit.xml" "$fuzz/junit.xml" "$sanitized/junit.xml")
rm -f "${junit[@]}"
trap 'python3 "$root/tests/skipped_tests.py" "${junit[@]}"' EXIT

# dist/ belongs to the build scripts run by hand and to the release: the
# tests build into their own trees and must leave it byte for byte as it is.
dist_files() {
  [ -d "$root/dist" ] || return 0
  (cd "$root" && find dist -type f -print0 | sort -z | xargs -0r sha256sum)
}
dist_before=$(dist_files)

echo "== build and run every test"
cmake -S "$root" -B "$build" -DMORDAVEX_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --output-junit "$build/junit.xml"

echo "== the picture fuzzer, for a minute"
cmake -S "$root" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++ -DMORDAVEX_FUZZ=ON -DMORDAVEX_BUILD_TESTS=OFF
cmake --build "$fuzz" -j "$jobs" --target fuzz_picture
ctest --test-dir "$fuzz" --output-on-failure --output-junit "$fuzz/junit.xml"

echo "== every test of what this build makes, again built with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$sanitized" -DMORDAVEX_BUILD_TESTS=ON -DMORDAVEX_SANITIZE=ON
cmake --build "$sanitized" -j "$jobs"
# The Windows exe, the page, the packages and the games of other
# architectures and releases come from their own build scripts, never with
# the sanitizers: the first suite has played them already.
not_sanitized='^(wine|web|firefox|webkit|arm64|debian13)[._]|_build$|^debian_package|^web_page_names_no_build_folder$'
ctest --test-dir "$sanitized" --output-on-failure -j "$jobs" -E "$not_sanitized" --output-junit "$sanitized/junit.xml"

echo "== dist/ as the tests found it"
if [ "$(dist_files)" != "$dist_before" ]; then
  diff <(echo "$dist_before") <(dist_files) || true
  echo "test: the tests changed dist/ (above), which belongs to the build scripts and the release" >&2
  exit 1
fi
if [ -f "$root/dist/SHA256SUMS" ]; then
  (cd "$root/dist" && sha256sum --check --quiet SHA256SUMS)
  echo "dist/ untouched, and its SHA256SUMS still true"
else
  echo "dist/ untouched ($(echo -n "$dist_before" | grep -c . || true) files)"
fi

echo "== the release of the last commit, built twice: the same bytes"
"$root/tests/release/reproducible.sh" "$root"
