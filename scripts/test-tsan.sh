#!/usr/bin/env bash
# Builds the analysis library and the tests with ThreadSanitizer in a build
# folder of their own and runs the tests of the threaded output pass there:
# the corpus formatted with 8 jobs and small blocks, fixtures whose blocks
# end inside effect settings and RPN gathering, cancelled and failed runs.
# Any report fails the run (halt_on_error).
#   bash scripts/test-tsan.sh [BUILD_DIR (default build-tsan)] [TEST_REGEX (default ParallelPass|OneShot)]
# Not part of scripts/test.sh: a third build of the tests doubles its time on
# a two-core machine. Run it after changes to render/parallel_pass.cpp, the
# reader's hand-over of events or what a channel message's line reads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-tsan}"
tests="${2:-ParallelPass|OneShot}"
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQLENS_BUILD_APP=OFF -DSEQLENS_BUILD_BENCH=OFF \
    -DSEQLENS_WERROR=ON -DSEQLENS_WEB_TESTS=OFF -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build "$build" -j"$(nproc)" --target seqlens_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$build" --output-on-failure -R "$tests"
