#!/usr/bin/env bash
# Builds the analysis library, seqlens-cli and the tests with AddressSanitizer
# and UndefinedBehaviorSanitizer in a second build folder and runs every test
# there (the truncation sweep of the corpus included). Any report fails the
# run: UBSan does not recover, ASan aborts, leaks count.
#   bash scripts/test-sanitized.sh [BUILD_DIR (default build-asan)]
# The Qt desktop program and its tests are not part of this build: Qt's own
# libraries are not built with the sanitizers. The benchmarks neither.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-asan}"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DSEQLENS_BUILD_APP=OFF -DSEQLENS_BUILD_BENCH=OFF \
    -DSEQLENS_WERROR=ON -DSEQLENS_WEB_TESTS=OFF -DCMAKE_CXX_FLAGS="$flags -O1" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
