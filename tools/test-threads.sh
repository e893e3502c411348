#!/usr/bin/env bash
# Builds the interface tests with ThreadSanitizer in build-tsan/ (CMake
# preset tsan) and runs that test program: its concurrency test calls the
# exports that read only built-in tables from many threads at once, and any
# data race between those calls stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset tsan
cmake --build --preset tsan -j "$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build-tsan/tests/test_interface
