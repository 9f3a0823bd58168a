#!/usr/bin/env bash
# Builds the analysis library, seqlens-cli and the tests with ThreadSanitizer
# in a build folder of their own, runs every test there (the command-line
# tests start the sanitized seqlens-cli), then runs the tests of the threaded
# output pass again REPEAT times in one process: ParallelPassStress formats
# the list-order fixture, a generated file of many blocks and every corpus
# file with 8 jobs and blocks of a few events, three times each. Any report
# fails the run (halt_on_error; a report in a test's own process also fails
# that test).
#   bash scripts/test-tsan.sh [BUILD_DIR (default build-tsan)] [REPEAT (default 5)]
# scripts/test.sh runs it with REPEAT 2 (SEQLENS_SKIP_TSAN=1 leaves it out);
# what it costs: bench/README.md, "ThreadSanitizer over the tests". Run it by
# hand after changes to render/parallel_pass.cpp, the reader's hand-over of
# events or what a channel message's line reads. Builds with as many jobs as
# there are cores it may use (nproc: `taskset -c 8-14` gives 7).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-tsan}"
repeat="${2:-5}"
flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEQLENS_BUILD_APP=OFF -DSEQLENS_BUILD_BENCH=OFF \
    -DSEQLENS_WERROR=ON -DSEQLENS_WEB_TESTS=OFF -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
# The tests, and the manual pages the install test looks for.
cmake --build "$build" -j"$(nproc)" --target seqlens_tests seqlens_package_docs
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
# A kernel that randomises more address bits than this ThreadSanitizer's
# fixed memory layout allows (vm.mmap_rnd_bits above 28) stops every
# sanitized program ("unexpected memory mapping"): the tests then run without
# address randomisation, where the system lets a process ask for that.
run=()
rnd_bits="$(cat /proc/sys/vm/mmap_rnd_bits 2> /dev/null || echo 0)"
if [ "$rnd_bits" -gt 28 ] && setarch "$(uname -m)" -R true 2> /dev/null; then run=(setarch "$(uname -m)" -R); fi
"${run[@]}" ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
"${run[@]}" "$build/seqlens_tests" --gtest_filter='ParallelPass*' --gtest_repeat="$repeat" --gtest_brief=1
