#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test (with
# emscripten, node and chromium there, also the WebAssembly build, ctest
# web_build: the library compiled once more by emcc, and the page's tests,
# web/tests.cmake); makes the Debian packages of that build and checks them
# (tests/package_test.sh; with SEQLENS_TEST_INSTALL=1, as CI sets it, they are
# also installed and removed again: only on a throwaway machine); then builds
# and runs the tests once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/test-sanitized.sh, build-asan), and
# once more with ThreadSanitizer, the threaded output pass's tests twice more
# (scripts/test-tsan.sh, build-tsan).
# SEQLENS_SKIP_SANITIZED=1 leaves the AddressSanitizer pass out,
# SEQLENS_SKIP_TSAN=1 the ThreadSanitizer pass. In a fresh clone on two
# cores the first two builds took 8.5 minutes (2026-12-15), the corpus sweep
# under the sanitizers another half minute, the packages and their checks
# about a minute and a half more; the ThreadSanitizer pass takes about
# 3 minutes of building and 4 to 6 of tests (bench/README.md,
# "ThreadSanitizer over the tests", 2026-12-18).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The prefix of the packages, so that they are made from this build.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQLENS_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-test -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
bash scripts/package.sh build-test
bash tests/package_test.sh build-test
if [ "${SEQLENS_SKIP_SANITIZED:-0}" != 1 ]; then
    bash scripts/test-sanitized.sh build-asan
fi
if [ "${SEQLENS_SKIP_TSAN:-0}" != 1 ]; then
    bash scripts/test-tsan.sh build-tsan 2
fi
