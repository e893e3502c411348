#!/usr/bin/env bash
# Builds the interface tests, the batch library's and the readers' tests with
# ThreadSanitizer in build-tsan/ (CMake preset tsan) and runs them: the
# concurrency test calls the exports that read only built-in tables from many
# threads at once, the batch tests spread every batch call over up to eight
# threads that take runs of items and merge what they found, and the readers
# parse files of rows and sets in pieces on several threads; any data race
# stops them.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset tsan
cmake --build --preset tsan -j "$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build-tsan/tests/test_interface
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build-tsan/tests/batch/test_batch
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build-tsan/readers/tests/test_readers --gtest_filter='ParallelRows.*'
