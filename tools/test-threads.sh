#!/usr/bin/env bash
# Builds the interface tests and the batch library's tests with
# ThreadSanitizer in build-tsan/ (CMake preset tsan) and runs both: the
# concurrency test calls the exports that read only built-in tables from many
# threads at once, and the batch tests spread every batch call over up to
# eight threads that take runs of items and merge what they found; any data
# race stops them.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset tsan
cmake --build --preset tsan -j "$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build-tsan/tests/test_interface
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build-tsan/tests/batch/test_batch
