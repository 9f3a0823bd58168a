#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, then builds
# and runs the tests once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/test-sanitized.sh, build-asan). With
# emscripten, node and chromium there, the first pass also builds the
# WebAssembly build (ctest web_build: the library compiled once more, by emcc)
# and runs the page's tests (web/tests.cmake).
# SEQLENS_SKIP_SANITIZED=1 leaves the second pass out. In a fresh clone on two
# cores both passes took 8.5 minutes (2026-12-15), the corpus sweep under the
# sanitizers another half minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQLENS_WERROR=ON
cmake --build build-test -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
if [ "${SEQLENS_SKIP_SANITIZED:-0}" != 1 ]; then
    bash scripts/test-sanitized.sh build-asan
fi
