#!/usr/bin/env bash
# Builds the library, the tools and the tests in build/, then runs the whole
# test suite (C++ tests, the command-line tool's tests, the Python binding).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
ctest --preset default -j "$(nproc)"
