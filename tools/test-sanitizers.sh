#!/usr/bin/env bash
# Builds the library, its tools and the whole test suite with AddressSanitizer
# and UndefinedBehaviorSanitizer in build-asan/ (CMake preset asan) and runs
# every test. Any out-of-bounds access, use of freed memory, leak or undefined
# behaviour stops the test that meets it. The build is -O1 with assertions
# on: the sanitizers see the same accesses, and it compiles in about 70 % of
# the time of -O2 (6.1 against 8.5 min on 2 cores; the tests run as long).
#
# Some tests have the Python interpreter as their host: it loads the
# instrumented library through ctypes (the binding's tests, and the tool's
# tests, which compare its output with the exports). The interpreter is not
# built with the sanitizer runtime, so those tests run in a second pass with
# the runtime preloaded (and without leak detection: the interpreter keeps
# its memory to the end by design).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)"

# The runtime of the compiler that built the library; libstdc++ with it, so
# that the runtime finds the C++ exception machinery it intercepts.
compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build-asan/CMakeCache.txt)"
SPEKTREL_ASAN_PRELOAD="$("$compiler" -print-file-name=libasan.so) $("$compiler" -print-file-name=libstdc++.so)"
export SPEKTREL_ASAN_PRELOAD
ctest --preset asan-python-hosts -j "$(nproc)" --no-tests=ignore
