#!/usr/bin/env bash
# ./test.sh: install what is missing, build with AddressSanitizer and
# UndefinedBehaviorSanitizer, run every test; then build the fuzz targets
# with clang and run each one briefly over its seed corpus.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/tools/install-deps.sh"

jobs=$(nproc)
# A temporary folder of this run's own for everything below: builds, tests
# and fuzzers never write into the user's temporary folders (ctest gives
# the tests a folder of their own in the build tree as well).
TMPDIR="$(mktemp -d "${TMPDIR:-/tmp}/vesper-test-run-XXXXXX")"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

build="$here/build/test"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESPER_SANITIZE=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

fuzz="$here/build/fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESPER_FUZZ=ON
cmake --build "$fuzz" -j "$jobs"
ctest --test-dir "$fuzz" --output-on-failure -j "$jobs"
