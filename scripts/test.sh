#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the whole suite
# on a normal build, a minute of the picture fuzzer, and the whole suite again
# built with AddressSanitizer and UndefinedBehaviorSanitizer.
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

echo "== every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer"
sanitized="$root/build-sanitize"
cmake -S "$root" -B "$sanitized" -DMORDAVEX_BUILD_TESTS=ON -DMORDAVEX_SANITIZE=ON
cmake --build "$sanitized" -j "$jobs"
# The leaks SDL and the libraries under it keep until exit are listed, with
# reasons, in tests/sanitizer/lsan.supp. A picture may claim any size: like
# the C library, the allocator then answers null and the game says so.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$sanitized" --output-on-failure -j "$jobs"
